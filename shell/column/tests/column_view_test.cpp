// What the window shows of a long column after the user's edits: the pixels on screen are the
// buttons as they now are, each in its block's place. Also run on an X server (see CMakeLists).
#include "column_fixture.h"
#include "column_links.h"

namespace column_test {
namespace {

constexpr int blocks_in_column = 3000;
const int type_pattern[] = {13, 11, 21, 5, 22, 14, 2, 23, 3, 12};

int scroll_offset() {
  int offset = -1;
  GetPanelAttribute(fronpan(), ATTR_VSCROLL_OFFSET, &offset);
  return offset;
}

class ColumnViewTest : public ColumnTest {
 protected:
  void SetUp() override {
    ColumnTest::SetUp();
    for (int i = 0; i < blocks_in_column; ++i) add_block(type_pattern[i % std::size(type_pattern)], "注释" + std::to_string(i));
    open_column();
  }
  // Every block wholly in view is drawn on screen as its button draws itself now, and sits in its
  // block's place; the list too.
  static void expect_view_is_the_column() {
    int height = 0;
    GetPanelAttribute(fronpan(), ATTR_PANEL_HEIGHT, &height);
    const int offset = scroll_offset();
    const int count = column::strict_block_count(project_store);
    int checked = 0;
    for (int p = std::max(0, (offset - column::first_block_top) / column::block_step); p < count; ++p) {
      const int top = column::block_top(p);
      if (top < offset) continue;
      if (top + column::block_button_size > offset + height) break;
      const int id = button(p);
      EXPECT_EQ(attr(id, ATTR_TOP), top) << "block " << p;
      EXPECT_TRUE(rt_test::showsAsDrawn(fronpan(), id)) << "block " << p;
      ++checked;
    }
    EXPECT_GE(checked, 3);
    EXPECT_TRUE(rt_test::showsAsDrawn(fronpan(), LISTBOX_CTRLS));
  }
  // The block `position` shown near the top of the view, as the user scrolls to it.
  static void scroll_to(int position) {
    ASSERT_TRUE(rt_test::scrollPanel(fronpan(), column::block_top(position) - column::first_block_top));
    expect_view_is_the_column();
  }
  // The user scrolls to the block, arms the palette's toggle, clicks the block and says Yes.
  static void edit_block_in_view(int toggle, int position) {
    scroll_to(position);
    ASSERT_TRUE(rt_test::click(controlpan(), toggle));
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::click(fronpan(), button(position)));
  }
};

TEST_F(ColumnViewTest, AfterADeleteTheWindowShowsTheColumnThatIsLeft) {
  for (int position : {0, blocks_in_column / 2, blocks_in_column - 4}) {
    SCOPED_TRACE(position);
    const int next = button(position + 1);
    ASSERT_NO_FATAL_FAILURE(edit_block_in_view(column::toggle_delete, position));
    expect_view_is_the_column();
    EXPECT_EQ(button(position), next);
  }
}

TEST_F(ColumnViewTest, AfterAnInsertTheWindowShowsTheColumnWithTheNewBlock) {
  for (int position : {0, blocks_in_column / 2}) {
    SCOPED_TRACE(position);
    const int next = button(position + 1);
    ASSERT_NO_FATAL_FAILURE(edit_block_in_view(column::toggle_insert, position));
    // The column waits, greyed, for the block the user picks next; the moved blocks are drawn in
    // their new places.
    EXPECT_EQ(attr(next, ATTR_TOP), column::block_top(position + 2));
    for (int shown : {button(position), next}) EXPECT_TRUE(rt_test::showsAsDrawn(fronpan(), shown));
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_AD_INIT));
    expect_view_is_the_column();
    EXPECT_EQ(button(position + 2), next);
    EXPECT_EQ(get(section_of(position + 1), "zelkor_control_NO"), "8");
  }
}

}  // namespace
}  // namespace column_test

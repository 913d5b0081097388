// Scrolling a long column by the user's mouse: the wheel over the column and the scroll bar's
// arrows move the panel, and the fixed controls (list, banner, path button) come along.
#include "column_fixture.h"

namespace column_test {
namespace {

using ColumnScrollTest = ColumnTest;

int scroll_offset() {
  int offset = -1;
  GetPanelAttribute(fronpan(), ATTR_VSCROLL_OFFSET, &offset);
  return offset;
}

// The list keeps its place in the view, as the panel's scroll event puts it.
void expect_list_follows(int offset) {
  int height = 0;
  GetPanelAttribute(fronpan(), ATTR_PANEL_HEIGHT, &height);
  int top = 0;
  GetCtrlAttribute(fronpan(), LISTBOX_CTRLS, ATTR_TOP, &top);
  EXPECT_EQ(top, offset + height - 100 - 314);
}

TEST_F(ColumnScrollTest, TheWheelOverTheColumnScrollsThePanel) {
  for (int i = 0; i < 200; ++i) add_block(5);
  open_column();
  ASSERT_EQ(scroll_offset(), 0);

  // Ten notches down over the first block's button, then back up.
  ASSERT_TRUE(rt_test::turnWheel(fronpan(), button(0), -10));
  const int down = scroll_offset();
  EXPECT_GE(down, 10 * column::block_step) << "about three block rows a notch, as a list scrolls three lines";
  expect_list_follows(down);
  // The same wheel over the panel's ground between the buttons.
  ASSERT_TRUE(rt_test::turnWheel(fronpan(), 0, 2));
  EXPECT_LT(scroll_offset(), down);
  ASSERT_TRUE(rt_test::turnWheel(fronpan(), button(1), 100));
  EXPECT_EQ(scroll_offset(), 0);
  expect_list_follows(0);
}

TEST_F(ColumnScrollTest, AnArrowClickMovesAboutOneBlockRow) {
  for (int i = 0; i < 200; ++i) add_block(5);
  open_column();
  struct Click {
    bool down;
    int from;
  };
  for (const Click& click : {Click{true, 0}, Click{true, 4000}, Click{false, 4000}}) {
    SCOPED_TRACE(click.down ? "down" : "up");
    ASSERT_TRUE(rt_test::scrollPanel(fronpan(), click.from));
    ASSERT_TRUE(rt_test::clickScrollArrow(fronpan(), click.down));
    const int moved = std::abs(scroll_offset() - click.from);
    EXPECT_GE(moved, column::block_step * 3 / 4);
    EXPECT_LE(moved, column::block_step * 5 / 4);
    expect_list_follows(scroll_offset());
  }
}

TEST_F(ColumnScrollTest, ADimmedPanelTakesNoWheel) {
  for (int i = 0; i < 50; ++i) add_block(5);
  open_column();
  SetPanelAttribute(fronpan(), ATTR_DIMMED, 1);
  EXPECT_FALSE(rt_test::turnWheel(fronpan(), button(0), -3));
  EXPECT_EQ(scroll_offset(), 0);
  SetPanelAttribute(fronpan(), ATTR_DIMMED, 0);
}

}  // namespace
}  // namespace column_test

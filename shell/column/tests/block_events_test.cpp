// Re-opening a block's dialog by double click and the parameter picture on focus.
#include "column_fixture.h"

#include "block_events.h"

namespace column_test {
namespace {

class ColumnEventsTest : public ColumnTest {
 protected:
  std::vector<int> open_if_program() {
    add_block(3);
    add_block(13, "比较", {{"zelkor_parameter_2", "a"}, {"zelkor_parameter_3", ">"}, {"zelkor_parameter_4", "b"}});
    add_block(14);
    open_column();
    return {button(0), button(1), button(2)};
  }
  static std::string dialog_text(int control) {
    char text[200] = "";
    GetCtrlVal(panel_handle(PANEL_IF_S), control, text);
    return text;
  }
};

TEST_F(ColumnEventsTest, DoubleClickReopensTheDialogFilledFromTheBlock) {
  const std::vector<int> ids = open_if_program();
  ASSERT_TRUE(rt_test::doubleClick(fronpan(), ids[1]));
  EXPECT_EQ(rt_test::topPopup(), panel_handle(PANEL_IF_S));
  EXPECT_EQ(dialog_text(PANEL_IF_S_STR_IF_VARIETY_1), "a");
  EXPECT_EQ(dialog_text(PANEL_IF_S_RING_IF_START_COMPARE), ">");
  EXPECT_EQ(dialog_text(PANEL_IF_S_STR_IF_VARIETY_2), "b");
  EXPECT_EQ(dialog_text(PANEL_IF_S_TEXTBOX_USR_EXPLAIN), "比较");
  EXPECT_EQ(editing_existing_block, 1);
  EXPECT_EQ(next_block_top, 210);  // the OK writes the block's own section
  EXPECT_EQ(saved_next_top, column::block_top(3));
  EXPECT_EQ(current_block_button_id, ids[1]);

  // Cancel ends the edit where it began.
  ASSERT_TRUE(rt_test::click(panel_handle(PANEL_IF_S), PANEL_IF_S_BTN_IF_START_CANCLE));
  EXPECT_EQ(editing_existing_block, 0);
  EXPECT_EQ(next_block_top, column::block_top(3));
}

TEST_F(ColumnEventsTest, DoubleClickWithDeleteOrInsertArmedDoesNothing) {
  const std::vector<int> ids = open_if_program();
  for (int toggle : {BTN_DEL_CTRL, BTN_INSERT_CTRL}) {
    SetCtrlVal(controlpan(), toggle, 1);
    zelkor_system_init_installevent_function(fronpan(), ids[1], EVENT_LEFT_DOUBLE_CLICK, nullptr, 0, 0);
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_EQ(editing_existing_block, 0);
    EXPECT_EQ(next_block_top, column::block_top(3));
    SetCtrlVal(controlpan(), toggle, 0);
  }
}

TEST_F(ColumnEventsTest, FocusFillsTheDialogForThePictureWithoutShowingIt) {
  const std::vector<int> ids = open_if_program();
  pic_panel_shown = 1;
  last_focused_block = 0;
  SetActiveCtrl(fronpan(), ids[1]);
  EXPECT_EQ(last_focused_block, ids[1]);
  EXPECT_EQ(rt_test::topPopup(), 0);
  EXPECT_EQ(dialog_text(PANEL_IF_S_STR_IF_VARIETY_1), "a");
  EXPECT_EQ(next_block_top, column::block_top(3));

  // The same block twice in a row is not filled again.
  put(section_of(1), "zelkor_parameter_2", "z");
  SetActiveCtrl(fronpan(), ids[1]);
  EXPECT_EQ(dialog_text(PANEL_IF_S_STR_IF_VARIETY_1), "a");

  // With the picture panel hidden nothing follows the mouse.
  pic_panel_shown = 0;
  SetActiveCtrl(fronpan(), ids[0]);
  SetActiveCtrl(fronpan(), ids[1]);
  EXPECT_EQ(dialog_text(PANEL_IF_S_STR_IF_VARIETY_1), "a");
  pic_panel_shown = 1;
}

}  // namespace
}  // namespace column_test

// Insert, replace and delete in the middle of a column, and the edit modes around them.
#include "blocks/edit_modes.h"
#include "blocks_gui_fixture.h"
#include "brivale_uir.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/files/project_files.h"
#include "project_file.h"

namespace bgui {
namespace {

class ColumnEdit : public BlocksGuiTest {
protected:
    // Serial init, A/D init, IF start (cancelled), IF end: sections 130 .. 370.
    void four_blocks()
    {
        click_palette(3);
        click_palette(8);
        click_palette(13);
        ASSERT_TRUE(rt_test::click(dialog(13), cancel_button(13)));
        click_palette(14);
        ASSERT_EQ(block_count(), 4);
    }
    void expect_types(std::initializer_list<const char *> types)
    {
        int position = 0;
        for (const char *type : types) {
            EXPECT_EQ(item(zelkor_block_section(position), "zelkor_control_NO"), type) << "position " << position;
            EXPECT_EQ(ctrl_attr(fronpan(), button_of(position), ATTR_TOP), zelkor_block_section(position) - ZELKOR_BLOCK_SECTION_STEP);
            ++position;
        }
        EXPECT_EQ(block_count(), position);
        EXPECT_EQ(list_lines(), position);
        EXPECT_EQ(next_block_top, zelkor_block_section(position) - ZELKOR_BLOCK_SECTION_STEP);
    }
    void expect_modes_off()
    {
        EXPECT_EQ(mode_delete_flag + mode_insert_flag + mode_replace_flag, 0);
        EXPECT_EQ(insert_pending, 0);
        EXPECT_EQ(replace_pending, 0);
        for (int toggle : {BTN_DEL_CTRL, BTN_INSERT_CTRL, BTN_REPLACE_CTRL}) {
            int on = 1;
            GetCtrlVal(controlpan(), toggle, &on);
            EXPECT_EQ(on, 0) << "toggle " << toggle;
        }
    }
};

TEST_F(ColumnEdit, InsertAfterABlockWithADialog)
{
    four_blocks();
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_INSERT_CTRL));
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::click(fronpan(), button_of(1)));
    ASSERT_EQ(insert_pending, 1);
    click_palette(6);
    ASSERT_TRUE(shown_as_popup(dialog(6)));
    EXPECT_EQ(next_block_top, 290) << "the dialog writes the new block's section";
    ASSERT_TRUE(rt_test::typeText(dialog(6), PANEL_S_MA_STR_BOOKMARK, "here"));
    ASSERT_TRUE(rt_test::click(dialog(6), ok_button(6)));
    expect_types({"3", "8", "6", "13", "14"});
    EXPECT_EQ(item(290, "zelkor_parameter_1"), "here:\n");
    EXPECT_EQ(list_line(2), "设置跳转标签");
    EXPECT_EQ(list_line(3), "IF结构开始");
    expect_modes_off();
}

TEST_F(ColumnEdit, InsertedStructureStartWithoutDialogKeepsTheIndentation)
{
    four_blocks();
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_INSERT_CTRL));
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::click(fronpan(), button_of(0)));
    click_palette(15);
    expect_types({"3", "15", "8", "13", "14"});
    EXPECT_EQ(block_left, 250);
    expect_modes_off();
}

TEST_F(ColumnEdit, ModeTogglesAreBlockedWhileAnInsertWaitsForItsBlock)
{
    four_blocks();
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_INSERT_CTRL));
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::click(fronpan(), button_of(0)));  // a block without a dialog
    ASSERT_EQ(insert_pending, 1);
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_DEL_CTRL));
    int on = 1;
    GetCtrlVal(controlpan(), BTN_DEL_CTRL, &on);
    EXPECT_EQ(on, 0);
    EXPECT_EQ(mode_delete_flag, 0);
    EXPECT_EQ(mode_insert_flag, 1);
    EXPECT_EQ(insert_pending, 1);
    click_palette(8);
    expect_types({"3", "8", "8", "13", "14"});
    expect_modes_off();
}

TEST_F(ColumnEdit, ReplaceABlockInTheMiddle)
{
    four_blocks();
    // The replace toggle is dimmed on the palette; arm the mode the way a toggle would.
    SetCtrlVal(controlpan(), BTN_REPLACE_CTRL, 1);
    mode_replace_flag = 1;
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(fronpan(), button_of(1)));
    ASSERT_EQ(replace_pending, 1);
    click_palette(7);
    ASSERT_TRUE(rt_test::typeText(dialog(7), PANEL_GOMA_STR_GOTO_BOOKMARK, "top"));
    ASSERT_TRUE(rt_test::typeText(dialog(7), 5, "跳回"));
    ASSERT_TRUE(rt_test::click(dialog(7), ok_button(7)));
    expect_types({"3", "7", "13", "14"});
    EXPECT_EQ(item(210, "zelkor_parameter_1"), "goto top;\n");
    EXPECT_EQ(item(210, "zelkor_ctrl_cn_name"), "跳转到标签");
    EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button_of(1)), "跳回");
    EXPECT_EQ(list_line(1), "跳转到标签");
    expect_modes_off();
}

TEST_F(ColumnEdit, ReplaceByABlockWithoutADialogKeepsTheItemsItDoesNotWrite)
{
    click_palette(3);
    click_palette(6);
    ResetTextBox(dialog(6), 5, "old comment");
    ASSERT_TRUE(rt_test::typeText(dialog(6), PANEL_S_MA_STR_BOOKMARK, "mark"));
    ASSERT_TRUE(rt_test::click(dialog(6), ok_button(6)));
    click_palette(8);
    SetCtrlVal(controlpan(), BTN_REPLACE_CTRL, 1);
    mode_replace_flag = 1;
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(fronpan(), button_of(1)));
    click_palette(3);
    expect_types({"3", "3", "8"});
    EXPECT_EQ(item(210, "zelkor_parameter_1"), "0");
    EXPECT_EQ(item(210, "zelkor_parameter_2"), "0");
    EXPECT_EQ(item(210, "zelkor_user_explain_textbox"), "old comment");
    expect_modes_off();
}

TEST_F(ColumnEdit, DeleteABlockInTheMiddle)
{
    four_blocks();
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_DEL_CTRL));
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::click(fronpan(), button_of(1)));
    expect_types({"3", "13", "14"});
    EXPECT_EQ(list_line(1), "IF结构开始");
    expect_modes_off();
}

}  // namespace
}  // namespace bgui

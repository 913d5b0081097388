// Placing blocks from the palette: sections, count, column, list, and the first placement.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "blocks/block_types.h"
#include "blocks/edit_modes.h"
#include "blocks_gui_fixture.h"
#include "brivale_uir.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace bgui {
namespace {

using Placement = BlocksGuiTest;

std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Placement, EveryPaletteBlockLandsAtTheEndOfTheColumn)
{
    int position = 0;
    for (const blocks::BlockType &type : blocks::block_types()) {
        if (type.number == blocks::library_block_type) continue;
        SCOPED_TRACE(type.number);
        if (type.number == 4) {
            // Its palette button is dimmed for good: the type enters only from a project file.
            EXPECT_FALSE(rt_test::acceptsInput(controlpan(), type.palette_number));
            continue;
        }
        click_palette(type.number);
        const int section = zelkor_block_section(position);
        const int button = current_block_button_id;
        if (type.has_dialog() && dialog(type.number) >= 0) {
            ASSERT_TRUE(shown_as_popup(dialog(type.number)));
            EXPECT_EQ(next_block_top, section) << "the dialog writes into the new block's section";
            ASSERT_TRUE(rt_test::click(dialog(type.number), cancel_button(type.number)));
        }
        EXPECT_EQ(rt_test::topPopup(), 0);
        EXPECT_EQ(next_block_top, section);
        EXPECT_EQ(item(section, "zelkor_control_type"), "CTRL_PICTURE_TOGGLE_BUTTON");
        EXPECT_EQ(item(section, "zelkor_control_name"), type.stored_name);
        EXPECT_EQ(item(section, "zelkor_control_ID"), std::to_string(button));
        EXPECT_EQ(item(section, "zelkor_control_NO"), std::to_string(type.number));
        EXPECT_EQ(item(section, "zelkor_ctrl_cn_name"), type.cn_name);
        EXPECT_EQ(item(section, "zelkor_parameter_1"), blocks::default_parameter_1(type.number));
        EXPECT_EQ(item(section, "zelkor_parameter_5"), blocks::default_parameter_rest(type.number));
        EXPECT_FALSE(has_item(section, "zelkor_user_explain_textbox"));
        EXPECT_EQ(block_count(), position + 1);
        EXPECT_EQ(ctrl_attr(fronpan(), button, ATTR_TOP), zelkor_block_section(position) - ZELKOR_BLOCK_SECTION_STEP);
        EXPECT_EQ(ctrl_text_attr(fronpan(), button, ATTR_LABEL_TEXT), type.button_label);
        EXPECT_EQ(ctrl_text_attr(fronpan(), button, ATTR_IMAGE_FILE), type.bitmap);
        ASSERT_EQ(list_lines(), position + 1);
        EXPECT_EQ(list_line(position), type.number == 2 ? std::string("自定义变量(0)") : type.button_label);
        ++position;
    }
    for (int panel : {fronpan(), controlpan()}) {
        int dimmed = 1;
        GetPanelAttribute(panel, ATTR_DIMMED, &dimmed);
        EXPECT_EQ(dimmed, 0) << "the busy indicator is off again";
    }
}

TEST_F(Placement, TwoBlocksInARowGetTheirSlotsAndTheCount)
{
    click_palette(3);
    click_palette(8);
    EXPECT_EQ(ctrl_attr(fronpan(), button_of(0), ATTR_TOP), 50);
    EXPECT_EQ(ctrl_attr(fronpan(), button_of(1), ATTR_TOP), 130);
    EXPECT_EQ(item(130, "zelkor_control_NO"), "3");
    EXPECT_EQ(item(210, "zelkor_control_NO"), "8");
    EXPECT_EQ(item(210, "zelkor_ctrl_cn_name"), "AD初始化");
    EXPECT_EQ(item(0, "x"), "");
    EXPECT_EQ(block_count(), 2);
    EXPECT_EQ(next_block_top, 210);
}

TEST_F(Placement, StructuresIndentTheBlocksBetweenStartAndEnd)
{
    click_palette(13);
    ASSERT_TRUE(rt_test::click(dialog(13), cancel_button(13)));
    click_palette(11);
    ASSERT_TRUE(rt_test::click(dialog(11), cancel_button(11)));
    click_palette(14);
    click_palette(15);  // ELSE start: a start without a dialog
    click_palette(16);
    EXPECT_EQ(ctrl_attr(fronpan(), button_of(0), ATTR_LEFT), 250);
    EXPECT_EQ(ctrl_attr(fronpan(), button_of(1), ATTR_LEFT), 270);
    EXPECT_EQ(ctrl_attr(fronpan(), button_of(2), ATTR_LEFT), 250);
    EXPECT_EQ(ctrl_attr(fronpan(), button_of(3), ATTR_LEFT), 250);
    EXPECT_EQ(ctrl_attr(fronpan(), button_of(4), ATTR_LEFT), 250);
    EXPECT_EQ(block_left, 250);
    for (int position : {0, 2}) {
        EXPECT_EQ(ctrl_attr(fronpan(), button_of(position), ATTR_CMD_BUTTON_COLOR), 0x008000);
        EXPECT_EQ(ctrl_attr(fronpan(), button_of(position), ATTR_ON_COLOR), 0x008000);
    }
    EXPECT_EQ(ctrl_attr(fronpan(), button_of(3), ATTR_ON_COLOR), 0x008080);
    EXPECT_EQ(item(370, "zelkor_parameter_1"), "\nelse\n{\n");
    EXPECT_EQ(item(290, "zelkor_parameter_1"), "\n}\n");
}

TEST_F(Placement, FirstBlockCreatesTheProjectFileEmpty)
{
    {
        std::ofstream old(project_file(), std::ios::binary);
        old << "[old]\nproject=1\n";
    }
    rt_test::answerFileSelect(1, project_file());
    rt_test::answerMessageBox(IDYES);
    project_named = true;
    click_palette(3);
    EXPECT_EQ(std::string(project_path), project_file());
    ASSERT_TRUE(std::filesystem::exists(project_file()));
    EXPECT_EQ(std::filesystem::file_size(project_file()), 0u);
    EXPECT_EQ(block_count(), 1);
    ASSERT_GE(rt_test::popups().size(), 2u);
    EXPECT_EQ(rt_test::popups().end()[-2].api, "FileSelectPopup");
    EXPECT_EQ(rt_test::popups().end()[-2].title, "Save file");
}

TEST_F(Placement, AFailedFirstWriteLeavesTheExistingFileAsItWas)
{
    {
        std::ofstream old(project_file(), std::ios::binary);
        old << "[old]\nproject=1\n";
    }
    // Every temporary name the write could take is in use, so the write fails.
    for (int n = 0; n < 1000; ++n)
        std::ofstream(folder / ("ini$$" + std::to_string(n) + ".TMP"));
    rt_test::answerFileSelect(1, project_file());
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    project_named = true;
    click_palette(3);
    EXPECT_EQ(rt_test::popups().back().title, "程序文件写入失败");
    std::ifstream kept(project_file(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "[old]\nproject=1\n");
}

// The first block's file named as one that is there (an earlier program, perhaps held open by
// another window): asked first, under the question Save As asks; No leaves it byte for byte and
// places nothing, as a dismissed pop-up does; Yes makes it the new, empty project.
TEST_F(Placement, AFirstBlockNamedOntoAnExistingFileAsksBeforeEmptyingIt)
{
    const std::string earlier = "[earlier]\nproject=1\n";
    std::ofstream(project_file(), std::ios::binary) << earlier;
    const std::string plain = "您好！此文件已存在，确定要替换吗？";
    const std::string held =
        "您好！此文件已在另一个brivale窗口中打开，替换后两个窗口分别保存时会互相覆盖对方的修改！确定要替换吗？";
    int other = -1;
    for (const bool another_instance : {false, true}) {
        SCOPED_TRACE(another_instance ? "held by another instance" : "plain");
        if (another_instance) {
            // The other instance's shared lock, on a descriptor of its own.
            other = ::open(project_file().c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(other, 0);
            ASSERT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);
        }
        rt_test::clearRecords();
        rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, project_file());
        rt_test::answerMessageBox(IDNO);
        project_named = true;
        click_palette(3);
        ASSERT_EQ(rt_test::popups().size(), 2u);
        EXPECT_EQ(rt_test::popups()[1].api, "MessageBoxA");
        EXPECT_EQ(rt_test::popups()[1].text, another_instance ? held : plain);
        EXPECT_EQ(rt_test::popups()[1].title, "保存提示信息");
        EXPECT_EQ(rt_test::popups()[1].style, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING));
        EXPECT_EQ(file_bytes(project_file()), earlier);
        EXPECT_EQ(project_path[0], '\0');
        EXPECT_EQ(project_store, nullptr);
        EXPECT_EQ(list_lines(), 0);
        EXPECT_EQ(rt_test::topPopup(), 0) << "no dialog and no waiting panel left up";
        EXPECT_TRUE(rt_test::acceptsInput(controlpan(), blocks::find_block_type(3)->palette_number));
    }

    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, project_file());
    rt_test::answerMessageBox(IDYES);
    click_palette(3);
    ::close(other);
    EXPECT_EQ(std::string(project_path), project_file());
    EXPECT_EQ(file_bytes(project_file()), "");
    EXPECT_EQ(block_count(), 1);
}

TEST_F(Placement, DismissedPathPopupPlacesNothing)
{
    for (int type : {3, 13}) {
        SCOPED_TRACE(type);
        rt_test::answerFileSelect(0, "");
        project_named = true;
        click_palette(type);
        EXPECT_EQ(project_path[0], '\0');
        EXPECT_EQ(project_store, nullptr);
        EXPECT_EQ(list_lines(), 0);
        EXPECT_EQ(next_block_top, 50);
        EXPECT_EQ(block_left, 250);
        EXPECT_EQ(rt_test::topPopup(), 0) << "no dialog and no waiting panel left up";
        EXPECT_TRUE(std::filesystem::is_empty(folder));
        EXPECT_TRUE(rt_test::acceptsInput(controlpan(), blocks::find_block_type(3)->palette_number));
    }
}

TEST_F(Placement, CountAtTheFormatsMaximumRefusesAnotherBlock)
{
    click_palette(3);
    Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, project_path, &ini_write_status,
                   "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", "99999");
    const int top_before = next_block_top;
    rt_test::answerMessageBox(IDOK);
    click_palette(8);
    EXPECT_EQ(rt_test::popups().back().api, "MessageBoxA");
    EXPECT_EQ(rt_test::popups().back().title, "控件数量已达上限");
    EXPECT_EQ(block_count(), 99999);
    EXPECT_EQ(next_block_top, top_before);
    EXPECT_FALSE(has_item(top_before + 80, "zelkor_control_NO"));
    EXPECT_EQ(rt_test::topPopup(), 0);
}

// The serial send block dims the two windows itself instead of switching the busy indicator on and
// off: the indicator's off would undim the mode toggles a pending insert dimmed, and those stay.
TEST_F(Placement, SerialSendBlockLocksTheWindowsWithoutTheWaitingPanel)
{
    click_palette(5);
    ASSERT_TRUE(rt_test::click(dialog(5), cancel_button(5)));
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_INSERT_CTRL));
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::click(fronpan(), button_of(0)));
    ASSERT_EQ(insert_pending, 1);
    for (int toggle : {BTN_INSERT_CTRL, BTN_DEL_CTRL})
        ASSERT_FALSE(rt_test::acceptsInput(controlpan(), toggle)) << "the insert dims toggle " << toggle;

    const std::size_t shown = rt_test::popups().size();
    click_palette(19);
    ASSERT_TRUE(shown_as_popup(dialog(19)));
    EXPECT_EQ(item(210, "zelkor_control_NO"), "19");
    EXPECT_EQ(rt_test::popups().size(), shown);
    for (int toggle : {BTN_INSERT_CTRL, BTN_DEL_CTRL}) {
        int dimmed = 0;
        GetCtrlAttribute(controlpan(), toggle, ATTR_DIMMED, &dimmed);
        EXPECT_EQ(dimmed, 1) << "toggle " << toggle << " was undimmed by a busy indicator";
    }
    int dimmed = 1;
    GetPanelAttribute(controlpan(), ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, 0);
    GetPanelAttribute(fronpan(), ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, 0);
    int waiting = 1;
    GetPanelAttribute(panel_handle(PANEL_WAIT), ATTR_VISIBLE, &waiting);
    EXPECT_EQ(waiting, 0);
    ASSERT_TRUE(rt_test::click(dialog(19), cancel_button(19)));
}

TEST_F(Placement, ReplaceToggleStaysDimmedAndTheModeTogglesActAsARadioGroup)
{
    EXPECT_FALSE(rt_test::acceptsInput(controlpan(), BTN_REPLACE_CTRL));
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_DEL_CTRL));
    EXPECT_EQ(mode_delete_flag, 1);
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_INSERT_CTRL));
    EXPECT_EQ(mode_insert_flag, 1);
    EXPECT_EQ(mode_delete_flag, 0);
    int shown = 1;
    GetCtrlVal(controlpan(), BTN_DEL_CTRL, &shown);
    EXPECT_EQ(shown, 0);
    ASSERT_TRUE(rt_test::click(controlpan(), BTN_INSERT_CTRL));
    EXPECT_EQ(mode_insert_flag, 0);
}

TEST_F(Placement, PaletteTooltipsComeFromTheTypeTable)
{
    EXPECT_EQ(rt_test::hoverTooltip(controlpan(), 35), "设定跳转标签");
    EXPECT_EQ(rt_test::hoverTooltip(controlpan(), 33), "AD模数转换初始化");
    EXPECT_EQ(rt_test::hoverTooltip(controlpan(), BTN_DEL_CTRL), "删除控件控制开关");
    EXPECT_EQ(rt_test::hoverTooltip(controlpan(), BTN_REPLACE_CTRL), "");
    EXPECT_EQ(rt_test::hoverTooltip(controlpan(), 2), "");
}

// Each block placed below the view is scrolled into it, above the banner, with its dialog (if
// any) over the column; the list follows the scrolling.
TEST_F(Placement, APlacedBlockIsBroughtIntoView)
{
    for (int type : {3, 11}) {  // without and with a dialog
        SCOPED_TRACE(type);
        for (int i = 0; i < 12; ++i) {
            place_confirmed(type);
            const int top = ctrl_attr(fronpan(), current_block_button_id, ATTR_TOP);
            int offset = -1, height = 0;
            GetPanelAttribute(fronpan(), ATTR_VSCROLL_OFFSET, &offset);
            GetPanelAttribute(fronpan(), ATTR_PANEL_HEIGHT, &height);
            EXPECT_GE(top, offset) << "block " << i;
            EXPECT_LE(top + 37, offset + height - 100) << "block " << i;
            EXPECT_EQ(ctrl_attr(fronpan(), LISTBOX_CTRLS, ATTR_TOP), offset + height - 100 - 314) << "block " << i;
        }
    }
}

}  // namespace
}  // namespace bgui

#include "blocks_gui_fixture.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "blocks/block_types.h"
#include "blocks/edit_modes.h"
#include "blocks/gui/block_gui.h"
#include "brivale_uir.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/column/program_list.h"
#include "shell/panels.h"
#include "shell/startup.h"
#include "shell/files/project_files.h"

namespace bgui {

int fronpan() { return panel_handle(FRONPAN); }
int controlpan() { return panel_handle(CONTROLPAN); }
int dialog(int type) { return panel_handle(zelkor_block_dialog_panel_id(type)); }

std::string item_in(const std::string &section, const std::string &name)
{
    std::vector<char> buffer(ZELKOR_VALUE_SIZE, '\0');
    int found = 0;
    Zelkor_read_file_Ini(project_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, project_path,
                         section.c_str(), name.c_str(), &found, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

bool has_item_in(const std::string &section, const std::string &name)
{
    std::vector<char> buffer(ZELKOR_VALUE_SIZE, '\0');
    int found = 0;
    Zelkor_read_file_Ini(project_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, project_path,
                         section.c_str(), name.c_str(), &found, buffer.data(), static_cast<int>(buffer.size()));
    return found == 1;
}

std::string item(int section, const std::string &name) { return item_in(std::to_string(section), name); }

bool has_item(int section, const std::string &name) { return has_item_in(std::to_string(section), name); }

int block_count() { return project_store ? zelkor_return_all_ctrl_numbers(project_path) : 0; }

int button_of(int position)
{
    int id = -1;
    zelkor_strict_decimal(item(zelkor_block_section(position), "zelkor_control_ID").c_str(), &id);
    return id;
}

int ctrl_attr(int panel, int control, int attribute)
{
    int value = -12345;
    GetCtrlAttribute(panel, control, attribute, &value);
    return value;
}

std::string ctrl_text_attr(int panel, int control, int attribute)
{
    std::vector<char> buffer(100000, '\0');
    GetCtrlAttributeStr(panel, control, attribute, buffer.data(), buffer.size());
    return buffer.data();
}

std::string list_line(int index)
{
    char label[1000] = "";
    GetLabelFromIndex(fronpan(), LISTBOX_CTRLS, index, label, sizeof label);
    return label;
}

int list_lines()
{
    int count = 0;
    GetNumListItems(fronpan(), LISTBOX_CTRLS, &count);
    return count;
}

bool shown_as_popup(int panel) { return rt_test::topPopup() == panel; }

int ok_button(int type)
{
    switch (type) {
    case 2: return PANEL_VARD_BTN_DEF_VAR;
    case 5: return PANEL_SETV_BTN_SET_VAR;
    case 6: return PANEL_S_MA_BTN_SET_BOOKMARK;
    case 7: return PANEL_GOMA_BTN_GOTO_BOOKMARK_OK;
    case 11: return PANEL_S_IO_BTN_SET_IO_OK;
    case 12: return PANEL_G_IO_BTN_GET_IO_VALUE;
    case 13: return PANEL_IF_S_BTN_IF_START_OK;
    case 17: return PANEL_W_S_BTN_WHILE_START_OK;
    case 21: return PANEL_FOR_BTN_FOR_TIMES_OK;
    case 1: return PANEL_INIT_BTN_INIT_CONFIG_OK;
    case 9: return PANEL_G_AD_BTN_GET_AD_OK;
    case 10: return PANEL_G_TE_BTN_GET_TEMP_OK;
    case 19: return PANEL_C_SE_BTN_COM_SEND_DATA_OK;
    case 20: return PANEL_C_CN_BTN_COM_SEND_CN_OK;
    case 23: return PANEL_T_DE_BTN_TIME_DELAY_OK;
    case 24: return PANEL_U_CU_BTN_USER_CUSTOMIZE_OK;
    case 25: return PANEL_I_IN_BTN_INT_SET_OK;
    case 26: return PANEL_E_IS_BTN_EXIRQ_START_OK;
    case 28: return PANEL_T_S_BTN_TIMER_I_START_OK;
    case 30: return PANEL_T_OS_BTN_TIMER_OPEN_STA_OK;
    case 31: return PANEL_LOGI_BTN_COMP_LOGIC_OK;
    case 32: return PANEL_IICI_BTN_INIT_IIC_OK;
    case 33: return PANEL_IICW_BTN_WRITE_IIC_OK;
    case 34: return PANEL_IICR_BTN_READ_IIC_OK;
    case 35: return PANEL_SUBF_BTN_INVOKE_FILE_OK;
    }
    return -1;
}

int cancel_button(int type)
{
    switch (type) {
    case 2: return PANEL_VARD_BTN_CANCLE_DEF_VAR;
    case 5: return PANEL_SETV_BTN_CANCLE_SET_VAR;
    case 6: return PANEL_S_MA_BTN_CANCLE;
    case 7: return PANEL_GOMA_BTN_GOTO_MARK_CANCLE;
    case 11: return PANEL_S_IO_BTN_SET_IO_CANCLE;
    case 12: return PANEL_G_IO_BTN_GET_IO_VALUE_CAN;
    case 13: return PANEL_IF_S_BTN_IF_START_CANCLE;
    case 17: return PANEL_W_S_BTN_WHILE_START_CANCL;
    case 21: return PANEL_FOR_BTN_FOR_TIMES_CANCLE;
    case 1: return PANEL_INIT_BTN_INIT_CONFIG_CANCL;
    case 9: return PANEL_G_AD_BTN_AD_VALUE_CANCLE;
    case 10: return PANEL_G_TE_BTN_GET_TEMP_CANCLE;
    case 19: return PANEL_C_SE_BTN_COM_SEND_DATA_CAN;
    case 20: return PANEL_C_CN_BTN_COM_SEND_CN_CANCL;
    case 23: return PANEL_T_DE_BTN_TIME_DELAY_CANCLE;
    case 24: return PANEL_U_CU_BTN_USER_CUSTOMIZE_CA;
    case 25: return PANEL_I_IN_BTN_INT_SET_CANCLE;
    case 26: return PANEL_E_IS_BTN_EXIRQ_START_CAN;
    case 28: return PANEL_T_S_BTN_TIMER_I_START_CAN;
    case 30: return PANEL_T_OS_BTN_TIMER_OPEN_S_CAN;
    case 31: return PANEL_LOGI_BTN_COMP_LOGIC_CANCLE;
    case 32: return PANEL_IICI_BTN_INIT_IIC_CANCLE;
    case 33: return PANEL_IICW_BTN_WRITE_IIC_CANCLE;
    case 34: return PANEL_IICR_BTN_READ_IIC_CANCLE;
    case 35: return PANEL_SUBF_BTN_INVOKE_FILE_CANCL;
    }
    return -1;
}

namespace {

struct FreshText {
    int panel;
    int control;
    bool box;
    std::string text;
};

// The text fields of the block dialogs as the program showed them at start: a field keeps what an
// earlier test put there, bytes without a form on screen too, which the next edit would ask about.
std::vector<FreshText> &fresh_texts()
{
    static std::vector<FreshText> texts;
    return texts;
}

void remember_fresh_texts()
{
    // Control numbers of a panel are small and dense; no dialog has this many.
    const int control_limit = 200;
    for (const blocks::BlockType &type : blocks::block_types()) {
        const int panel = type.has_dialog() ? dialog(type.number) : -1;
        if (panel < 0) continue;
        for (int control = 1; control <= control_limit; ++control) {
            int style = 0;
            if (GetCtrlAttribute(panel, control, ATTR_CTRL_STYLE, &style) < 0) continue;
            if (style != CTRL_STRING && style != CTRL_TEXT_BOX) continue;
            std::vector<char> text(ZELKOR_VALUE_SIZE, '\0');
            GetCtrlValStr(panel, control, text.data(), text.size());
            fresh_texts().push_back({panel, control, style == CTRL_TEXT_BOX, text.data()});
        }
    }
}

void restore_fresh_texts()
{
    for (const FreshText &t : fresh_texts()) {
        if (t.box) ResetTextBox(t.panel, t.control, t.text.c_str());
        else SetCtrlVal(t.panel, t.control, t.text.c_str());
    }
}

}  // namespace

void BlocksGuiTest::SetUpTestSuite()
{
    static bool started = false;
    if (started) return;
    started = true;
    rt_test::start();
    // Bitmaps and the skin are found relative to the current directory, as when the program runs.
    ASSERT_EQ(chdir(BRIVALE_PROGRAM_DIR), 0);
    // The instance lock the start takes is this process's own, not one beside the test program.
    rt_test::usePrivateProgramDirectory();
    static char name[] = "brivale";
    static char *argv[] = {name, nullptr};
    ASSERT_EQ(brivale_start_up(1, argv), 0);
    remember_fresh_texts();
}

// Every test starts with no project open and an empty column.
void BlocksGuiTest::SetUp()
{
    // Settings the template editor writes stay with this test.
    rt_test::usePrivateProgramDirectory();
    rt_test::clearAnswers();
    while (int top = rt_test::topPopup()) HidePanel(top);
    restore_fresh_texts();
    for (int i = 0; i < block_count(); ++i) DiscardCtrl(fronpan(), button_of(i));
    if (project_store) Ini_Dispose(project_store);
    project_store = nullptr;
    project_path[0] = '\0';
    next_block_top = 50;
    block_left = 250;
    mode_delete_flag = mode_insert_flag = mode_replace_flag = 0;
    insert_pending = replace_pending = 0;
    editing_existing_block = 0;
    saved_next_top = 0;
    for (int toggle : {BTN_DEL_CTRL, BTN_INSERT_CTRL})
        SetCtrlAttribute(controlpan(), toggle, ATTR_DIMMED, 0);
    for (int toggle : {BTN_DEL_CTRL, BTN_INSERT_CTRL, BTN_REPLACE_CTRL})
        SetCtrlVal(controlpan(), toggle, 0);
    SetPanelAttribute(fronpan(), ATTR_DIMMED, 0);
    SetPanelAttribute(controlpan(), ATTR_DIMMED, 0);
    zelkor_refresh_ctrl_list();
    rt_test::processEvents();

    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Of this process, too: another run of the same test may be going on beside this one.
    folder = std::filesystem::temp_directory_path() / ("brivale_blocks_gui_" + std::to_string(::getpid())) /
             (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    project_named = false;
}

void BlocksGuiTest::TearDown()
{
    EXPECT_EQ(rt_test::pendingAnswers(), 0) << "an expected pop-up did not come";
    if (!HasFailure())
        std::filesystem::remove_all(folder.parent_path());
}

std::string BlocksGuiTest::project_file(const std::string &name) const { return (folder / name).string(); }

void BlocksGuiTest::click_palette(int type)
{
    if (!project_named && project_path[0] == '\0') {
        rt_test::answerFileSelect(2, project_file());
        project_named = true;
    }
    ASSERT_TRUE(rt_test::click(controlpan(), blocks::find_block_type(type)->palette_number)) << "type " << type;
}

void BlocksGuiTest::place_confirmed(int type)
{
    click_palette(type);
    const blocks::BlockType *t = blocks::find_block_type(type);
    if (t->has_dialog() && dialog(type) >= 0) {
        ASSERT_TRUE(shown_as_popup(dialog(type)));
        ASSERT_TRUE(rt_test::click(dialog(type), ok_button(type)));
    }
}

}  // namespace bgui

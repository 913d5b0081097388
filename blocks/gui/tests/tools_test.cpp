// The variable table, the code-template editor and a picture of a small program.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "blocks/block_items.h"
#include "blocks/edit_modes.h"
#include "blocks_gui_fixture.h"
#include "brivale_uir.h"
#include "ini_access.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace bgui {
namespace {

std::string clipboard()
{
    char *text = nullptr;
    int available = 0;
    ClipboardGetText(&text, &available);
    std::string copy = text ? text : "";
    std::free(text);
    return copy;
}

using Tools = BlocksGuiTest;

TEST_F(Tools, VariableTableCopiesTheChosenNameAndStaysOpen)
{
    click_palette(5);
    ASSERT_TRUE(rt_test::click(dialog(5), PANEL_SETV_BTN_OPEN_VARIETY_TABL));
    const int table = panel_handle(PANEL_C_V);
    ASSERT_TRUE(shown_as_popup(table));
    EXPECT_FALSE(rt_test::acceptsInput(dialog(5), PANEL_SETV_BTN_SET_VAR)) << "the table is modal";
    char first[100] = "", second[100] = "";
    GetValueFromIndex(table, PANEL_C_V_RING, 0, first);
    GetValueFromIndex(table, PANEL_C_V_RING, 1, second);
    EXPECT_STREQ(first, "zelkor_serial_buffer");
    EXPECT_STREQ(second, "zelkor_serial_receive_bytes");
    ASSERT_TRUE(rt_test::pickRingItem(table, PANEL_C_V_RING, "zelkor_serial_receive_bytes"));
    ASSERT_TRUE(rt_test::click(table, PANEL_C_V_BTN_COPY));
    EXPECT_EQ(clipboard(), "zelkor_serial_receive_bytes");
    EXPECT_TRUE(shown_as_popup(table));
    ASSERT_TRUE(rt_test::click(table, PANEL_C_V_BTN_QUIT));
    EXPECT_TRUE(shown_as_popup(dialog(5)));
    ASSERT_TRUE(rt_test::click(dialog(5), cancel_button(5)));
}

TEST_F(Tools, TemplateEditorSavesReadsAndRefusesOnlyOverlongNames)
{
    const int editor = panel_handle(PANEL_CUST);
    char directory[MAX_PATHNAME_LEN] = "";
    GetProjectDir(directory);
    const std::filesystem::path settings_file = std::filesystem::path(directory) / "zelkor.dat";
    // Other programs of this folder read the settings file: put it back as it was afterwards.
    const bool existed = std::filesystem::exists(settings_file);
    std::string original;
    if (existed) {
        std::ifstream in(settings_file, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Restore {
        std::filesystem::path file;
        bool existed;
        std::string bytes;
        ~Restore()
        {
            if (!existed) {
                std::filesystem::remove(file);
                return;
            }
            std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
        }
    } restore{settings_file, existed, original};

    DisplayPanel(editor);
    ASSERT_TRUE(rt_test::typeText(editor, PANEL_CUST_STRING_CUST_NO, "blocks_gui_test"));
    ResetTextBox(editor, PANEL_CUST_TEXTBOX_DATA, "void f(void)\n{\n}");
    ASSERT_TRUE(rt_test::click(editor, PANEL_CUST_BUTTON_CUST_OK));
    char text[200] = "";
    GetCtrlVal(editor, PANEL_CUST_STRING_CUST_NO, text);
    EXPECT_STREQ(text, "");
    GetCtrlVal(editor, PANEL_CUST_STRING_CUST_NAME, text);
    EXPECT_STREQ(text, "zelkor_control_name");
    EXPECT_TRUE(std::filesystem::exists(settings_file));

    // The file holds the item: read it back through a fresh store.
    IniText reread = Ini_New(0);
    ASSERT_GE(Ini_ReadFromFile(reread, settings_file.c_str()), 0);
    char value[200] = "";
    int found = 0;
    Zelkor_read_file_Ini(reread, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "blocks_gui_test",
                         "zelkor_control_name", &found, value, sizeof value);
    Ini_Dispose(reread);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(value, "void f(void)\n{\n}");

    DisplayPanel(editor);
    ASSERT_TRUE(rt_test::typeText(editor, PANEL_CUST_STRING_CUST_NO, "blocks_gui_test"));
    ASSERT_TRUE(rt_test::click(editor, PANEL_CUST_BTN_READ_KEY));
    GetCtrlVal(editor, PANEL_CUST_TEXTBOX_DATA, text);
    EXPECT_STREQ(text, "void f(void)\n{\n}");

    SetCtrlVal(editor, PANEL_CUST_STRING_CUST_NAME, std::string(100, 'n').c_str());
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(editor, PANEL_CUST_BUTTON_CUST_OK));
    int visible = 0;
    GetPanelAttribute(editor, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 1) << "a refused name keeps the editor open";

    // A pasted control byte the store cannot hold is refused like an over-long text.
    SetCtrlVal(editor, PANEL_CUST_STRING_CUST_NAME, "zelkor_control_name");
    ResetTextBox(editor, PANEL_CUST_TEXTBOX_DATA, "a\x01" "b");
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(editor, PANEL_CUST_BUTTON_CUST_OK));
    EXPECT_EQ(rt_test::popups().back().text, blocks::control_byte_message("Control value"));
    GetPanelAttribute(editor, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 1);
    Zelkor_read_file_Ini(settings_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "blocks_gui_test",
                         "zelkor_control_name", &found, value, sizeof value);
    EXPECT_STREQ(value, "void f(void)\n{\n}");

    ASSERT_TRUE(rt_test::click(editor, PANEL_CUST_BUTTON_CUST_CANCLE));
    GetPanelAttribute(editor, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 0);
    SetCtrlVal(editor, PANEL_CUST_STRING_CUST_NAME, "zelkor_control_name");

    // Empty names are taken as they are: nothing is asked, the item is written and the editor
    // closes; the templates already saved stay as they were.
    struct EmptyName {
        const char *section, *item;
    } empty_names[] = {{"", "zelkor_control_name"}, {"blocks_gui_test", ""}, {"", ""}};
    for (const auto &c : empty_names) {
        SCOPED_TRACE(std::string("section '") + c.section + "' item '" + c.item + "'");
        const std::size_t shown = rt_test::popups().size();
        DisplayPanel(editor);
        SetCtrlVal(editor, PANEL_CUST_STRING_CUST_NO, c.section);
        SetCtrlVal(editor, PANEL_CUST_STRING_CUST_NAME, c.item);
        ResetTextBox(editor, PANEL_CUST_TEXTBOX_DATA, "int empty_name;");
        ASSERT_TRUE(rt_test::click(editor, PANEL_CUST_BUTTON_CUST_OK));
        EXPECT_EQ(rt_test::popups().size(), shown);
        GetPanelAttribute(editor, ATTR_VISIBLE, &visible);
        EXPECT_EQ(visible, 0);
        Zelkor_read_file_Ini(settings_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", c.section, c.item,
                             &found, value, sizeof value);
        EXPECT_EQ(found, 1);
        EXPECT_STREQ(value, "int empty_name;");
        IniText again = Ini_New(0);
        ASSERT_GE(Ini_ReadFromFile(again, settings_file.c_str()), 0);
        Zelkor_read_file_Ini(again, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "blocks_gui_test",
                             "zelkor_control_name", &found, value, sizeof value);
        Ini_Dispose(again);
        EXPECT_EQ(found, 1);
        EXPECT_STREQ(value, "void f(void)\n{\n}");
    }
    SetCtrlVal(editor, PANEL_CUST_STRING_CUST_NAME, "zelkor_control_name");

    Zelkor_delete_section_Ini(settings_store, ini_shift_0, ini_shift_1, "", "blocks_gui_test", "");
    Zelkor_delete_section_Ini(settings_store, ini_shift_0, ini_shift_1, "", "", "");
}

TEST_F(Tools, PictureOfASmallProgram)
{
    rt_test::setClock(2024, 6, 1, 12, 0, 0);
    click_palette(2);
    ASSERT_TRUE(rt_test::typeText(dialog(2), PANEL_VARD_STR_VAR_DEF_NAME, "ledcount"));
    ASSERT_TRUE(rt_test::click(dialog(2), ok_button(2)));
    click_palette(17);
    ASSERT_TRUE(rt_test::click(dialog(17), ok_button(17)));
    click_palette(6);
    ASSERT_TRUE(rt_test::typeText(dialog(6), PANEL_S_MA_STR_BOOKMARK, "blink"));
    ASSERT_TRUE(rt_test::click(dialog(6), ok_button(6)));
    click_palette(21);
    ASSERT_TRUE(rt_test::typeText(dialog(21), PANEL_FOR_STR_FOR_TIMES, "8"));
    ASSERT_TRUE(rt_test::click(dialog(21), ok_button(21)));
    click_palette(11);
    ASSERT_TRUE(rt_test::pickRingItem(dialog(11), PANEL_S_IO_RING_SET_IO, "P1_0"));
    ASSERT_TRUE(rt_test::typeText(dialog(11), PANEL_S_IO_STR_IO_VALUE, "0"));
    ASSERT_TRUE(rt_test::typeText(dialog(11), 5, "点亮LED"));
    ASSERT_TRUE(rt_test::click(dialog(11), ok_button(11)));
    click_palette(22);
    click_palette(13);
    ASSERT_TRUE(rt_test::typeText(dialog(13), PANEL_IF_S_STR_IF_VARIETY_1, "ledcount"));
    ASSERT_TRUE(rt_test::pickRingItem(dialog(13), PANEL_IF_S_RING_IF_START_COMPARE, "大于"));
    ASSERT_TRUE(rt_test::typeText(dialog(13), PANEL_IF_S_STR_IF_VARIETY_2, "100"));
    ASSERT_TRUE(rt_test::click(dialog(13), ok_button(13)));
    click_palette(7);
    ASSERT_TRUE(rt_test::typeText(dialog(7), PANEL_GOMA_STR_GOTO_BOOKMARK, "blink"));
    ASSERT_TRUE(rt_test::click(dialog(7), ok_button(7)));
    click_palette(14);
    click_palette(18);
    EXPECT_EQ(block_count(), 10);
    EXPECT_EQ(list_line(0), "自定义变量(ledcount)");
    EXPECT_EQ(block_left, 250);

    // The last block placed was brought into view; the picture shows the program from its start.
    ASSERT_TRUE(rt_test::scrollPanel(fronpan(), 0));
    const std::filesystem::path out(BRIVALE_SCREENSHOT_DIR);
    std::filesystem::create_directories(out);
    ASSERT_TRUE(rt_test::grabPanel(fronpan(), (out / "blocks_program.png").string()));
    for (int position : {0, 5})
        EXPECT_TRUE(rt_test::pictureShows((out / "blocks_program.png").string(), fronpan(), button_of(position)));
    EXPECT_TRUE(rt_test::pictureShows((out / "blocks_program.png").string(), fronpan(), LISTBOX_CTRLS));
    ASSERT_TRUE(rt_test::grabPanel(controlpan(), (out / "blocks_palette.png").string()));
    EXPECT_TRUE(rt_test::pictureShows((out / "blocks_palette.png").string(), controlpan(), 37));
    click_palette(11);
    ASSERT_TRUE(rt_test::grabPanel(dialog(11), (out / "blocks_set_io_dialog.png").string()));
    EXPECT_TRUE(rt_test::pictureShows((out / "blocks_set_io_dialog.png").string(), dialog(11), PANEL_S_IO_RING_SET_IO));
    ASSERT_TRUE(rt_test::click(dialog(11), cancel_button(11)));
}

}  // namespace
}  // namespace bgui

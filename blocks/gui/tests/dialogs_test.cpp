// The block dialogs: what OK stores, the tooltip, the list, refusals, Cancel and re-open.
#include <string>
#include <vector>

#include "blocks/block_items.h"
#include "blocks/edit_modes.h"
#include "blocks/gui/gui_common.h"
#include "blocks_gui_fixture.h"
#include "brivale_uir.h"
#include "ini_access.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"
#include "project_file.h"

namespace bgui {
namespace {

struct Entry {
    int control;
    std::string text;
    bool ring = false;  // text is the label to pick
};

struct DialogCase {
    int type;
    std::vector<Entry> entries;
    std::vector<std::string> parameters;  // P1 .. P5
    std::string list_label;
};

const std::vector<DialogCase> &dialog_cases()
{
    static const std::vector<DialogCase> cases{
        {2, {{PANEL_VARD_STR_VAR_DEF_NAME, "speed"}, {PANEL_VARD_RING_VARETY_TYPE, "无符号整型", true},
             {PANEL_VARD_STR_DEF_VARIETY_INIT, "10"}},
         {"unsigned int", "speed", "10", "0", "0"}, "自定义变量(speed)"},
        {5, {{PANEL_SETV_STR_VAR_NAME_TO_SET, "x"}, {PANEL_SETV_STR_VARVALUE_SET, "5"}},
         {"\nx=5;\n", "x", "5", "0", "0"}, "变量赋值"},
        {6, {{PANEL_S_MA_STR_BOOKMARK, "loop1"}}, {"loop1:\n", "loop1", "0", "0", "0"}, "设置跳转标签"},
        {7, {{PANEL_GOMA_STR_GOTO_BOOKMARK, "loop1"}}, {"goto loop1;\n", "loop1", "0", "0", "0"}, "跳转到标签"},
        {11, {{PANEL_S_IO_RING_SET_IO, "P1_3", true}, {PANEL_S_IO_STR_IO_VALUE, "0"}},
         {"P1_3=0;\n", "P1_3", "0", "0", "0"}, "设定IO值"},
        {12, {{PANEL_G_IO_RING_SET_IO, "P2", true}, {PANEL_G_IO_STR_IO_VALUE, "k"}},
         {"k=P2;\n", "P2", "k", "0", "0"}, "读取IO值"},
        {13, {{PANEL_IF_S_STR_IF_VARIETY_1, "a"}, {PANEL_IF_S_RING_IF_START_COMPARE, "大于", true},
              {PANEL_IF_S_STR_IF_VARIETY_2, "10"}},
         {"if(a>10)\n{\n", "a", ">", "10", "0"}, "IF结构开始"},
        {17, {{PANEL_W_S_STR_WHILE_VARIE_1, "1"}, {PANEL_W_S_RING_WH_START_COMPARE, "等于", true},
              {PANEL_W_S_STR_WHILE_VARIE_2, "1"}},
         {"while(1==1)\n{\n", "1", "==", "1", "0"}, "while循环开始"},
        {21, {{PANEL_FOR_STR_FOR_TIMES, "8"}},
         {"\nfor(for_200937952=0;for_200937952<8;for_200937952++)\n{\n", "for_200937952", "8", "0", "0"},
         "FOR循环开始"},
    };
    return cases;
}

void fill(int type, const std::vector<Entry> &entries)
{
    for (const Entry &entry : entries) {
        if (entry.ring) ASSERT_TRUE(rt_test::pickRingItem(dialog(type), entry.control, entry.text));
        else ASSERT_TRUE(rt_test::typeText(dialog(type), entry.control, entry.text));
    }
}

using Dialogs = BlocksGuiTest;

TEST_F(Dialogs, OkStoresTheBlocksItemsCommentAndTooltip)
{
    rt_test::setClock(2009, 3, 7, 9, 5, 2);
    int position = 0;
    for (const DialogCase &c : dialog_cases()) {
        SCOPED_TRACE(c.type);
        click_palette(c.type);
        ASSERT_TRUE(shown_as_popup(dialog(c.type)));
        fill(c.type, c.entries);
        const std::string comment = "第" + std::to_string(position) + "块\n说明";
        ResetTextBox(dialog(c.type), 5, comment.c_str());
        ASSERT_TRUE(rt_test::click(dialog(c.type), ok_button(c.type)));

        const int section = zelkor_block_section(position);
        EXPECT_EQ(rt_test::topPopup(), 0) << "the dialog and the waiting panel are gone";
        for (int p = 1; p <= 5; ++p)
            EXPECT_EQ(item(section, "zelkor_parameter_" + std::to_string(p)), c.parameters[p - 1]) << "P" << p;
        EXPECT_EQ(item(section, "zelkor_user_explain_textbox"), comment);
        EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button_of(position)), comment);
        EXPECT_EQ(next_block_top, section);
        ASSERT_EQ(list_lines(), position + 1);
        EXPECT_EQ(list_line(position), c.list_label);
        ++position;
    }
}

TEST_F(Dialogs, CancelKeepsTheDefaultsAndWritesNoComment)
{
    click_palette(6);
    ASSERT_TRUE(rt_test::typeText(dialog(6), PANEL_S_MA_STR_BOOKMARK, "never"));
    ASSERT_TRUE(rt_test::click(dialog(6), cancel_button(6)));
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_EQ(item(130, "zelkor_parameter_1"), "0");
    EXPECT_EQ(item(130, "zelkor_parameter_2"), "0");
    EXPECT_FALSE(has_item(130, "zelkor_user_explain_textbox"));
    EXPECT_EQ(next_block_top, 130);
    EXPECT_EQ(block_count(), 1);
}

TEST_F(Dialogs, TextsBeyondTheBuffersAreRefusedAndTheDialogStaysUp)
{
    click_palette(6);
    // 997 bytes of label: its fragment (label + ":\n") is 999 bytes and fits the 1,000-byte buffer.
    const std::string fits(997, 'a');
    const std::string too_long(998, 'a');
    // Long texts are put in directly: typing them key by key would take minutes.
    SetCtrlVal(dialog(6), PANEL_S_MA_STR_BOOKMARK, too_long.c_str());
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(dialog(6), ok_button(6)));
    EXPECT_EQ(rt_test::popups().back().api, "MessageBoxA");
    EXPECT_TRUE(shown_as_popup(dialog(6)));
    EXPECT_EQ(item(130, "zelkor_parameter_1"), "0");

    SetCtrlVal(dialog(6), PANEL_S_MA_STR_BOOKMARK, fits.c_str());
    ResetTextBox(dialog(6), 5, std::string(50000, 'c').c_str());
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(dialog(6), ok_button(6)));
    EXPECT_TRUE(shown_as_popup(dialog(6))) << "a 50,000-byte comment does not fit either";

    ResetTextBox(dialog(6), 5, std::string(49999, 'c').c_str());
    ASSERT_TRUE(rt_test::click(dialog(6), ok_button(6)));
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_EQ(item(130, "zelkor_parameter_1"), fits + ":\n");
    EXPECT_EQ(item(130, "zelkor_user_explain_textbox").size(), 49999u);
}

// Text boxes take a pasted control byte 0x01, which the project store cannot hold: OK refuses it at
// the field like an over-long text, the dialog stays up and the block keeps what it had.
TEST_F(Dialogs, APastedControlByteIsRefusedAndTheBlockKeepsItsItemsAndTooltip)
{
    struct Case {
        int type;
        int control;
        const char *item;
        std::string caption;
    };
    const Case cases[] = {
        {7, 5, "zelkor_user_explain_textbox", "注释信息"},
        {24, PANEL_U_CU_TEXTBOX_USER_CUSTOMIZ, "zelkor_parameter_2", "请输入您的程序"},
    };
    int position = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        click_palette(c.type);
        ResetTextBox(dialog(c.type), 5, "first");
        ResetTextBox(dialog(c.type), c.control, "first");
        ASSERT_TRUE(rt_test::click(dialog(c.type), ok_button(c.type)));
        const int section = zelkor_block_section(position);
        const std::string stored = item(section, c.item);
        ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(position)));

        ClipboardPutText("a\x01" "b");
        ASSERT_TRUE(rt_test::pasteInto(dialog(c.type), c.control));
        ASSERT_NE(blocks_gui::read_text(dialog(c.type), c.control).find('\x01'), std::string::npos);
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(dialog(c.type), ok_button(c.type)));
        EXPECT_EQ(rt_test::popups().back().text, blocks::control_byte_message(c.caption));
        EXPECT_TRUE(shown_as_popup(dialog(c.type)));
        EXPECT_EQ(item(section, c.item), stored);
        EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button_of(position)), "first");

        ResetTextBox(dialog(c.type), c.control, "second");
        ASSERT_TRUE(rt_test::click(dialog(c.type), ok_button(c.type)));
        EXPECT_EQ(rt_test::topPopup(), 0);
        EXPECT_NE(item(section, c.item).find("second"), std::string::npos);
        ++position;
    }
}

// What the dialogs refuse is exactly what the store refuses.
TEST_F(Dialogs, TheRefusedByteIsTheOneTheStoreCannotHold)
{
    for (int byte = 1; byte < 256; ++byte) {
        const char text[] = {'a', static_cast<char>(byte), 'b', '\0'};
        EXPECT_EQ(Zelkor_key_fits_Ini(ini_shift_1, "130", "zelkor_parameter_1", text) == 0,
                  static_cast<char>(byte) == blocks::unstorable_byte)
            << byte;
    }
}

TEST_F(Dialogs, AnEmptyCommentClearsTheTooltip)
{
    click_palette(7);
    ResetTextBox(dialog(7), 5, "first");
    ASSERT_TRUE(rt_test::click(dialog(7), ok_button(7)));
    EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button_of(0)), "first");
    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    ResetTextBox(dialog(7), 5, "");
    ASSERT_TRUE(rt_test::click(dialog(7), ok_button(7)));
    EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button_of(0)), "");
    EXPECT_TRUE(has_item(130, "zelkor_user_explain_textbox"));
    EXPECT_EQ(item(130, "zelkor_user_explain_textbox"), "");
}

TEST_F(Dialogs, DefineVariableWarnsAboutAKnownNameAndAddsANewOne)
{
    auto table_names = [] {
        std::vector<std::string> names;
        int table = panel_handle(PANEL_C_V), count = 0;
        GetNumListItems(table, PANEL_C_V_RING, &count);
        for (int i = 0; i < count; ++i) {
            char value[1000] = "";
            GetValueFromIndex(table, PANEL_C_V_RING, i, value);
            names.push_back(value);
        }
        return names;
    };
    const std::size_t before = table_names().size();
    click_palette(2);
    ASSERT_TRUE(rt_test::typeText(dialog(2), PANEL_VARD_STR_VAR_DEF_NAME, "Total"));
    ASSERT_TRUE(rt_test::click(dialog(2), ok_button(2)));
    ASSERT_EQ(table_names().size(), before + 1);
    EXPECT_EQ(table_names().back(), "Total");

    click_palette(2);
    ASSERT_TRUE(rt_test::typeText(dialog(2), PANEL_VARD_STR_VAR_DEF_NAME, "total"));
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(dialog(2), ok_button(2)));
    EXPECT_EQ(rt_test::popups().back().title, "变量已存在提示信息");
    EXPECT_EQ(table_names().size(), before + 1);
    EXPECT_EQ(item(210, "zelkor_parameter_2"), "total") << "stored all the same";
    EXPECT_EQ(list_line(1), "自定义变量(total)");

    click_palette(2);
    ASSERT_TRUE(rt_test::typeText(dialog(2), PANEL_VARD_STR_VAR_DEF_NAME, ""));
    ASSERT_TRUE(rt_test::click(dialog(2), ok_button(2)));
    EXPECT_EQ(table_names().size(), before + 1) << "an empty name is neither added nor warned about";
}

TEST_F(Dialogs, ForBlocksConfirmedInTheSameSecondGetDifferentLoopVariables)
{
    rt_test::setClock(2009, 11, 1, 10, 0, 0);
    for (int i = 0; i < 2; ++i) {
        click_palette(21);
        ASSERT_TRUE(rt_test::typeText(dialog(21), PANEL_FOR_STR_FOR_TIMES, "3"));
        ASSERT_TRUE(rt_test::click(dialog(21), ok_button(21)));
        click_palette(22);
    }
    rt_test::setClock(2009, 1, 11, 10, 0, 0);  // the same digits without padding
    click_palette(21);
    ASSERT_TRUE(rt_test::click(dialog(21), ok_button(21)));
    const std::string first = item(130, "zelkor_parameter_2");
    const std::string second = item(290, "zelkor_parameter_2");
    const std::string third = item(450, "zelkor_parameter_2");
    EXPECT_EQ(first, "for_20091111000");
    EXPECT_NE(first, second);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(item(290, "zelkor_parameter_1"),
              "\nfor(" + second + "=0;" + second + "<3;" + second + "++)\n{\n");
}

TEST_F(Dialogs, ReopenedBlockShowsItsValuesAndOkRewritesItsOwnSection)
{
    click_palette(13);
    ASSERT_TRUE(rt_test::typeText(dialog(13), PANEL_IF_S_STR_IF_VARIETY_1, "temp"));
    ASSERT_TRUE(rt_test::pickRingItem(dialog(13), PANEL_IF_S_RING_IF_START_COMPARE, "小于等于"));
    ASSERT_TRUE(rt_test::typeText(dialog(13), PANEL_IF_S_STR_IF_VARIETY_2, "30"));
    ASSERT_TRUE(rt_test::typeText(dialog(13), 5, "热"));
    ASSERT_TRUE(rt_test::click(dialog(13), ok_button(13)));
    click_palette(14);
    ASSERT_EQ(next_block_top, 210);

    // The dialog forgets nothing by itself: overwrite its controls as another block would.
    click_palette(13);
    ASSERT_TRUE(rt_test::typeText(dialog(13), PANEL_IF_S_STR_IF_VARIETY_1, "other"));
    ASSERT_TRUE(rt_test::click(dialog(13), cancel_button(13)));

    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    ASSERT_TRUE(shown_as_popup(dialog(13)));
    EXPECT_EQ(next_block_top, 130);
    char text[100] = "";
    GetCtrlVal(dialog(13), PANEL_IF_S_STR_IF_VARIETY_1, text);
    EXPECT_STREQ(text, "temp");
    GetCtrlVal(dialog(13), PANEL_IF_S_RING_IF_START_COMPARE, text);
    EXPECT_STREQ(text, "<=");
    GetCtrlVal(dialog(13), PANEL_IF_S_STR_IF_VARIETY_2, text);
    EXPECT_STREQ(text, "30");
    GetCtrlVal(dialog(13), 5, text);
    EXPECT_STREQ(text, "热");

    ASSERT_TRUE(rt_test::typeText(dialog(13), PANEL_IF_S_STR_IF_VARIETY_2, "31"));
    ASSERT_TRUE(rt_test::click(dialog(13), ok_button(13)));
    EXPECT_EQ(item(130, "zelkor_parameter_1"), "if(temp<=31)\n{\n");
    EXPECT_EQ(item(290, "zelkor_parameter_1"), "0") << "the other block keeps its own items";
    EXPECT_EQ(next_block_top, 290);
    EXPECT_EQ(editing_existing_block, 0);
}

TEST_F(Dialogs, ReopenedIoAndForDialogsFillFromTheirItems)
{
    rt_test::setClock(2010, 5, 6, 7, 8, 9);
    click_palette(11);
    ASSERT_TRUE(rt_test::pickRingItem(dialog(11), PANEL_S_IO_RING_SET_IO, "P3_7"));
    ASSERT_TRUE(rt_test::typeText(dialog(11), PANEL_S_IO_STR_IO_VALUE, "1"));
    ASSERT_TRUE(rt_test::click(dialog(11), ok_button(11)));
    click_palette(21);
    ASSERT_TRUE(rt_test::typeText(dialog(21), PANEL_FOR_STR_FOR_TIMES, "n"));
    ASSERT_TRUE(rt_test::click(dialog(21), ok_button(21)));

    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    char text[100] = "";
    GetCtrlVal(dialog(11), PANEL_S_IO_RING_SET_IO, text);
    EXPECT_STREQ(text, "P3_7");
    GetCtrlVal(dialog(11), PANEL_S_IO_STR_IO_VALUE, text);
    EXPECT_STREQ(text, "1");
    ASSERT_TRUE(rt_test::click(dialog(11), cancel_button(11)));
    EXPECT_EQ(next_block_top, 210) << "a cancelled re-open restores the end of the column";

    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(1)));
    GetCtrlVal(dialog(21), PANEL_FOR_STR_FOR_TIMES, text);
    EXPECT_STREQ(text, "n");
    rt_test::setClock(2010, 5, 6, 7, 8, 10);
    ASSERT_TRUE(rt_test::click(dialog(21), ok_button(21)));
    EXPECT_EQ(item(210, "zelkor_parameter_2"), "for_20105678" "10") << "every OK names the loop anew";
}

}  // namespace
}  // namespace bgui

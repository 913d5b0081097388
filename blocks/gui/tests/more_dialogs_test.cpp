// The dialogs of the measuring, serial, system, user code, interrupt, logic, I2C and sub-program
// blocks: what OK stores, tooltip and list, re-open, Cancel, refusals and their special steps.
#include <string>
#include <vector>

#include "blocks/block_builders.h"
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

enum class How { type, ring, box, number };

struct Entry {
    int control;
    std::string text;  // typed text, ring label or number
    How how = How::type;
    bool refilled = true;  // whether a re-open puts it back
    const char *reopened = nullptr;  // what a re-open shows when not the text itself
};

struct DialogCase {
    int type;
    std::vector<Entry> entries;
    std::vector<std::string> parameters;  // P1 .. P5 (P6 where the block has it)
    std::string list_label;
};

const std::string iic_header =
    "\nenum  eepromtype {AT2401,AT2402,AT2404,AT2408,AT2416,AT2432,AT2464,AT24128,AT24256};/*器件的型号*/\n"
    "#define zelkor_iic_initialize 0xaa\n";

// Every dialog once, in one column. Type 1 stores into the project's own section (checked apart).
const std::vector<DialogCase> &dialog_cases()
{
    static const std::vector<DialogCase> cases{
        {9, {{PANEL_G_AD_STR_AD_VALUE_SAVE_T0, "adv"}, {PANEL_G_AD_STR_AD_CH, "3"}},
         {"adv", "3", "0", "0", "0"}, "读取AD值"},
        {10, {{PANEL_G_TE_STR_GET_TEMP, "temp"}}, {"temp", "0", "0", "0", "0"}, "读取温度值"},
        {19, {{PANEL_C_SE_STR_COM_SEND_VARIETY, "buf[i]"}}, {"buf[i]", "0", "0", "0", "0"}, "串口发送数据"},
        {20, {{PANEL_C_CN_TEXTBOX_COM_SEND_CN, "中文", How::box}},
         {"\nES=0;\nfor(for_1=0;for_1<4;for_1++)\n{\n\nSBUF=zelkor_com_array_name_1[for_1];\n;\nwhile(TI==0);\nTI=0;\n}"
          "\nES=1;\n",
          "\nuchar code zelkor_com_array_name_1[4]={-42,-48,-50,-60};\n", "for_1", "4", "中文"},
         "串口发送中文数据"},
        {23, {{PANEL_T_DE_STR_TIME_DELAY, "500"}}, {"500", "0", "0", "0", "0"}, "延时X秒"},
        // The re-open text keeps the fragment's leading line feed.
        {24, {{PANEL_U_CU_TEXTBOX_USER_CUSTOMIZ, "P1=0x55;\nP2=0;", How::box, true, "\nP1=0x55;\nP2=0;"}},
         {"\nP1=0x55;\nP2=0;\n", "\nP1=0x55;\nP2=0;", "0", "0", "0"}, "用户自写程序"},
        {25, {{PANEL_I_IN_RING_INT_NO, "外部中断1", How::ring},
              {PANEL_I_IN_RING_INT_TRIG_MODEL, "低电平触发", How::ring},
              {PANEL_I_IN_RING_INT_STATUE, "关闭", How::ring}},
         {"\nEA=1;\n\nIT1=0;\n\nEX1=0;\n", "2", "2", "2", "0"}, "初始化外部中断"},
        {26, {{PANEL_E_IS_RING_INT_START_NO, "外部中断1", How::ring},
              {PANEL_E_IS_TEXTBOX_INT_PROGRMME, "P1=0;\nP2=1;", How::box}},
         {"\nvoid Exirq1(void) interrupt 2\n{\nP1=0;\nP2=1;", "2", "P1=0;\nP2=1;", "0", "0"}, "外部中断开始"},
        // 65536 - 1000 = 0xFC18: high byte -4 (0xFC), low byte -232 (0x18).
        {28, {{PANEL_T_S_RING_TIMER_S_TIMER_NO, "定时器0", How::ring},
              {PANEL_T_S_RING_TIMER_START_STAT, "关闭", How::ring, false},
              {PANEL_T_S_STR_INT_TIME, "1000", How::number},
              {PANEL_T_S_TEXTBOX_TIMER_PROGRAM, "P1=~P1", How::box}},
         {"\n\nvoid init_timer0()\n{\nEA=1;\nET0=1;\nTH0=-4;\nTL0=-154;\nTMOD=0x01;\n}\n"
          "\nvoid timer_0(void) interrupt 1\n{\nTH0=-4;\nTL0=-154;\nP1=~P1;\n",
          "1", "1000", "0", "0"},
         "定时器中断开始"},
        {30, {{PANEL_T_OS_RING_TIMER_S_TIMER_NO, "定时器1", How::ring},
              {PANEL_T_OS_RING_TIMER_OPEN_STAT, "关闭", How::ring}},
         {"\nTR1=0;\n", "2", "2", "0", "0"}, "定时器中断启停开关"},
        {31, {{PANEL_LOGI_STR_LOGIC_RESULT_VAL, "c"}, {PANEL_LOGI_STR_VARIETY_1, "a"},
              {PANEL_LOGI_RING_COMP_MARK_LOGIC, "左移位", How::ring}, {PANEL_LOGI_STR_VARIETY_2, "2"}},
         {"\nc=a<<2;\n", "c", "a", "<<", "2"}, "逻辑运算"},
        {32, {{PANEL_IICI_RING_SET_SDA, "P1_0", How::ring}, {PANEL_IICI_RING_SET_SCL, "P1_1", How::ring}},
         {iic_header + "sbit SDA=P1^0;\nsbit SCL=P1^1;\n", "P1^0", "P1^1", "0", "0"}, "初始化IIC总线"},
        {33, {{PANEL_IICW_STR_IIC_VALUE_TO_WRI, "buf"}, {PANEL_IICW_STR_ARRAY_LENGTH, "8"},
              {PANEL_IICW_STR_IIC_ADDR, "0x10"}, {PANEL_IICW_STR_IIC_DEV_ADDR, "0xa0"},
              {PANEL_IICW_RING_DEVICE_TYPE, "AT2402", How::ring}},
         {"\n\nRW24xx(buf,8,0x10,0xa0,AT2402);\n", "buf", "8", "0x10", "0xa0", "AT2402"}, "写IIC总线"},
        {34, {{PANEL_IICR_STR_IIC_VALUE_RECEIVE, "rx"}, {PANEL_IICR_STR_ARRAY_LENGTH, "16"},
              {PANEL_IICR_STR_IIC_ADDR, "0"}, {PANEL_IICR_STR_IIC_DEV_ADDR, "0xa2"},
              {PANEL_IICR_RING_DEVICE_TYPE, "AT24256", How::ring}},
         {"\nRW24xx(rx,16,0,0xa2|0x01,AT24256);\n", "rx", "16", "0", "0xa2", "AT24256"}, "读IIC总线"},
        {35, {{PANEL_SUBF_STR_FILE_PATH, "/home/user/工程/sub.vlx"}},
         {"/home/user/工程/sub.vlx", "0", "0", "0", "0"}, "子程序文件调用"},
    };
    return cases;
}

void enter(int type, const Entry &entry)
{
    const int panel = dialog(type);
    switch (entry.how) {
    case How::type:
    case How::number: ASSERT_TRUE(rt_test::typeText(panel, entry.control, entry.text)); break;
    case How::ring: ASSERT_TRUE(rt_test::pickRingItem(panel, entry.control, entry.text)); break;
    // Multi-line texts go in directly: typing a line break would leave the box.
    case How::box: ASSERT_EQ(ResetTextBox(panel, entry.control, entry.text.c_str()), 0); break;
    }
}

// What the control shows: its text, the selected ring label or the number.
std::string shown(int panel, const Entry &entry)
{
    if (entry.how == How::ring) {
        int index = -1;
        GetCtrlIndex(panel, entry.control, &index);
        char label[200] = "";
        GetLabelFromIndex(panel, entry.control, index, label, sizeof label);
        return label;
    }
    if (entry.how == How::number) {
        int value = 0;
        GetCtrlVal(panel, entry.control, &value);
        return std::to_string(value);
    }
    std::vector<char> text(1000, '\0');
    GetCtrlValStr(panel, entry.control, text.data(), text.size());
    return text.data();
}

// Moves the control away from the entered value, as another block's use would.
void disturb(int panel, const Entry &entry)
{
    switch (entry.how) {
    case How::ring: {
        int index = 0;
        GetCtrlIndex(panel, entry.control, &index);
        SetCtrlIndex(panel, entry.control, index == 0 ? 1 : 0);
        break;
    }
    case How::number: SetCtrlVal(panel, entry.control, 7); break;
    case How::box: ResetTextBox(panel, entry.control, "other"); break;
    case How::type: SetCtrlVal(panel, entry.control, "other"); break;
    }
}

std::string comment_of(int type) { return "块" + std::to_string(type) + "\n第二行"; }

using MoreDialogs = BlocksGuiTest;

TEST_F(MoreDialogs, OkStoresItemsCommentTooltipAndListLineAndReopenShowsThem)
{
    int position = 0;
    for (const DialogCase &c : dialog_cases()) {
        SCOPED_TRACE(c.type);
        click_palette(c.type);
        ASSERT_TRUE(shown_as_popup(dialog(c.type)));
        for (const Entry &entry : c.entries) enter(c.type, entry);
        ResetTextBox(dialog(c.type), 5, comment_of(c.type).c_str());
        if (c.type == 20) rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(dialog(c.type), ok_button(c.type)));

        const int section = zelkor_block_section(position);
        EXPECT_EQ(rt_test::topPopup(), 0) << "the dialog and the waiting panel are gone";
        for (std::size_t p = 1; p <= c.parameters.size(); ++p)
            EXPECT_EQ(item(section, "zelkor_parameter_" + std::to_string(p)), c.parameters[p - 1]) << "P" << p;
        if (c.parameters.size() == 5) {
            EXPECT_FALSE(has_item(section, "zelkor_parameter_6"));
        }
        EXPECT_EQ(item(section, "zelkor_user_explain_textbox"), comment_of(c.type));
        // The serial text block leaves its tooltip alone until the project is opened again.
        EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button_of(position)), c.type == 20 ? "" : comment_of(c.type));
        EXPECT_EQ(next_block_top, section);
        ASSERT_EQ(list_lines(), position + 1);
        EXPECT_EQ(list_line(position), c.list_label);
        ++position;
    }

    position = 0;
    for (const DialogCase &c : dialog_cases()) {
        SCOPED_TRACE(c.type);
        const int panel = dialog(c.type);
        for (const Entry &entry : c.entries) disturb(panel, entry);
        ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(position)));
        ASSERT_TRUE(shown_as_popup(panel));
        for (const Entry &entry : c.entries) {
            if (entry.refilled) {
                EXPECT_EQ(shown(panel, entry), entry.reopened ? entry.reopened : entry.text) << "control " << entry.control;
            } else {
                EXPECT_NE(shown(panel, entry), entry.text) << "control " << entry.control << " keeps its value";
            }
        }
        EXPECT_EQ(shown(panel, {5, ""}), comment_of(c.type));
        ASSERT_TRUE(rt_test::click(panel, cancel_button(c.type)));
        EXPECT_EQ(next_block_top, zelkor_block_section(static_cast<int>(dialog_cases().size()) - 1));
        ++position;
    }
}

TEST_F(MoreDialogs, ReopenedAndConfirmedUnchangedTheItemsStayTheSame)
{
    for (int type : {9, 25, 26, 28, 30, 31, 32, 33, 34, 35}) {
        SCOPED_TRACE(type);
        const DialogCase *c = nullptr;
        for (const DialogCase &each : dialog_cases())
            if (each.type == type) c = &each;
        click_palette(type);
        for (const Entry &entry : c->entries) enter(type, entry);
        ASSERT_TRUE(rt_test::click(dialog(type), ok_button(type)));
        const int section = next_block_top;
        for (const Entry &entry : c->entries) disturb(dialog(type), entry);
        ASSERT_TRUE(rt_test::doubleClick(fronpan(), current_block_button_id));
        ASSERT_TRUE(rt_test::click(dialog(type), ok_button(type)));
        for (std::size_t p = 1; p <= c->parameters.size(); ++p)
            EXPECT_EQ(item(section, "zelkor_parameter_" + std::to_string(p)), c->parameters[p - 1]) << "P" << p;
    }
}

// A project may hold bytes that have no form on screen: a lone GBK lead byte, or codes without a
// Unicode form (the user-defined areas, such as A1 40). Re-opened and confirmed unchanged, the
// block keeps them byte for byte; a field the user edits is told of first, once, and then holds
// what was typed.
TEST_F(MoreDialogs, BytesWithoutAFormOnScreenSurviveAnUnchangedConfirm)
{
    click_palette(31);
    for (const Entry &entry : dialog_cases()[10].entries) enter(31, entry);
    ASSERT_TRUE(rt_test::click(dialog(31), ok_button(31)));
    const int section = zelkor_block_section(0);
    const struct {
        const char *item;
        std::string bytes;
    } held[] = {
        {"zelkor_parameter_2", "c\x81"},
        {"zelkor_parameter_3", "a\xA1\x40"},
        {"zelkor_parameter_5", "\xFE\x40\xA1\x40\x81"},
        {"zelkor_user_explain_textbox", "注\xA1\x40释\n第二行\x81"},
    };
    for (const auto &h : held)
        ASSERT_EQ(Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status,
                                 std::to_string(section).c_str(), h.item, h.bytes.c_str()),
                  0);

    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    ASSERT_TRUE(rt_test::click(dialog(31), ok_button(31)));
    for (const auto &h : held) EXPECT_EQ(item(section, h.item), h.bytes) << h.item;
    EXPECT_EQ(item(section, "zelkor_parameter_1"), "\nc\x81=a\xA1\x40<<\xFE\x40\xA1\x40\x81;\n");

    rt_test::clearRecords();
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    ASSERT_TRUE(rt_test::typeText(dialog(31), PANEL_LOGI_STR_VARIETY_1, "bb"));
    ASSERT_TRUE(rt_test::click(dialog(31), ok_button(31)));
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].text, "您好！此栏中有无法显示的字符（显示为“?”），修改后这些字符将被替换为“?”！");
    EXPECT_EQ(rt_test::popups()[0].title, "修改提示");
    EXPECT_EQ(item(section, "zelkor_parameter_3"), "bb");
    EXPECT_EQ(item(section, "zelkor_parameter_2"), "c\x81");
    EXPECT_EQ(item(section, "zelkor_user_explain_textbox"), held[3].bytes);
}

// A comment's line breaks survive a re-open confirmed unchanged byte for byte in every dialog: a CR
// alone (at the end too) or before a LF, which the comment box shows as a line break.
TEST_F(MoreDialogs, CommentLineBreaksSurviveAnUnchangedConfirm)
{
    const std::string comments[] = {"注释\r", "第一行\r\n第二行\r\n", "甲\r乙\n丙\r\n\r"};
    int position = 0;
    for (const DialogCase &c : dialog_cases()) {
        SCOPED_TRACE(c.type);
        click_palette(c.type);
        for (const Entry &entry : c.entries) enter(c.type, entry);
        if (c.type == 20) rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(dialog(c.type), ok_button(c.type)));
        const int section = zelkor_block_section(position);
        for (const std::string &comment : comments) {
            SCOPED_TRACE(::testing::PrintToString(comment));
            ASSERT_EQ(Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status,
                                     std::to_string(section).c_str(), "zelkor_user_explain_textbox", comment.c_str()),
                      0);
            ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(position)));
            if (c.type == 20) rt_test::answerMessageBox(IDOK);
            ASSERT_TRUE(rt_test::click(dialog(c.type), ok_button(c.type)));
            EXPECT_EQ(item(section, "zelkor_user_explain_textbox"), comment);
        }
        ++position;
    }
}

TEST_F(MoreDialogs, UserCodeGainsALeadingLineFeedOnEveryConfirm)
{
    click_palette(24);
    ResetTextBox(dialog(24), PANEL_U_CU_TEXTBOX_USER_CUSTOMIZ, "P1=0x55");
    ASSERT_TRUE(rt_test::click(dialog(24), ok_button(24)));
    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    ASSERT_TRUE(rt_test::click(dialog(24), ok_button(24)));
    EXPECT_EQ(item(130, "zelkor_parameter_1"), "\n\nP1=0x55\n");
    EXPECT_EQ(item(130, "zelkor_parameter_2"), "\n\nP1=0x55");
}

TEST_F(MoreDialogs, CancelWritesNothingAndClosesTheDialog)
{
    int position = 0;
    for (const DialogCase &c : dialog_cases()) {
        SCOPED_TRACE(c.type);
        click_palette(c.type);
        for (const Entry &entry : c.entries) enter(c.type, entry);
        ResetTextBox(dialog(c.type), 5, "never");
        ASSERT_TRUE(rt_test::click(dialog(c.type), cancel_button(c.type)));
        const int section = zelkor_block_section(position++);
        EXPECT_EQ(rt_test::topPopup(), 0);
        for (int p = 1; p <= 5; ++p) EXPECT_EQ(item(section, "zelkor_parameter_" + std::to_string(p)), "0");
        EXPECT_FALSE(has_item(section, "zelkor_user_explain_textbox"));
        EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button_of(position - 1)), "");
    }
    EXPECT_FALSE(has_item_in("zelkor_varieties", "zelkor_variety_numbers_key")) << "no name counter was taken";
}

struct Refusal {
    int type;
    int control;
    std::size_t too_long;  // bytes refused
    std::size_t fits;      // bytes stored: one less, or less where the fragment around it must fit too
    bool box = false;
};

void put_text(int panel, const Refusal &r, const std::string &text)
{
    if (r.box) ResetTextBox(panel, r.control, text.c_str());
    else SetCtrlVal(panel, r.control, text.c_str());
}

TEST_F(MoreDialogs, InputBeyondItsBufferIsRefusedAndTheDialogStaysUp)
{
    // Long texts are put in directly: typing them key by key would take minutes.
    const std::vector<Refusal> refusals{
        {9, PANEL_G_AD_STR_AD_CH, 1000, 999},
        {10, PANEL_G_TE_STR_GET_TEMP, 1000, 999},
        {19, PANEL_C_SE_STR_COM_SEND_VARIETY, 1000, 999},
        {20, PANEL_C_CN_TEXTBOX_COM_SEND_CN, 10000, 100, true},
        {23, PANEL_T_DE_STR_TIME_DELAY, 100, 99},
        {24, PANEL_U_CU_TEXTBOX_USER_CUSTOMIZ, 99998, 99997, true},
        {26, PANEL_E_IS_TEXTBOX_INT_PROGRMME, 100000, 1000, true},
        {28, PANEL_T_S_TEXTBOX_TIMER_PROGRAM, 100000, 1000, true},
        {31, PANEL_LOGI_STR_VARIETY_2, 10000, 9999},
        {33, PANEL_IICW_STR_IIC_DEV_ADDR, 1000, 999},
        {34, PANEL_IICR_STR_IIC_VALUE_RECEIVE, 10000, 1000},
        {35, PANEL_SUBF_STR_FILE_PATH, 1000, 999},
    };
    int position = 0;
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.type);
        click_palette(r.type);
        const int panel = dialog(r.type);
        if (r.type == 28) SetCtrlVal(panel, PANEL_T_S_STR_INT_TIME, 1000);
        put_text(panel, r, std::string(r.too_long, 'a'));
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(panel, ok_button(r.type)));
        EXPECT_EQ(rt_test::popups().back().api, "MessageBoxA");
        EXPECT_EQ(rt_test::popups().back().title, blocks::input_refused_title);
        EXPECT_TRUE(shown_as_popup(panel));
        const int section = zelkor_block_section(position++);
        EXPECT_EQ(item(section, "zelkor_parameter_1"), "0");

        const std::string fits(r.fits, 'a');
        put_text(panel, r, fits);
        if (r.type == 20) rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(panel, ok_button(r.type)));
        EXPECT_EQ(rt_test::topPopup(), 0);
        bool stored_whole = false;
        for (int p = 1; p <= 6; ++p) stored_whole |= item(section, "zelkor_parameter_" + std::to_string(p)) == fits;
        if (r.type == 24) stored_whole = item(section, "zelkor_parameter_2") == "\n" + fits;
        if (r.type == 28) stored_whole = item(section, "zelkor_parameter_1").find("\n" + fits + ";\n") != std::string::npos;
        EXPECT_TRUE(stored_whole) << "the text that fits is stored exactly";
    }
}

TEST_F(MoreDialogs, TimerPeriodOutsideWhatTheTimerCountsIsRefused)
{
    click_palette(28);
    const int panel = dialog(28);
    for (const char *period : {"0", "-5", "71111"}) {
        SCOPED_TRACE(period);
        ASSERT_TRUE(rt_test::typeText(panel, PANEL_T_S_STR_INT_TIME, period));
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(panel, ok_button(28)));
        EXPECT_EQ(rt_test::popups().back().text, blocks::timer_period_refused_message);
        EXPECT_TRUE(shown_as_popup(panel));
        EXPECT_EQ(item(130, "zelkor_parameter_1"), "0");
    }
    ASSERT_TRUE(rt_test::typeText(panel, PANEL_T_S_STR_INT_TIME, "71110"));
    ASSERT_TRUE(rt_test::click(panel, ok_button(28)));
    EXPECT_EQ(item(130, "zelkor_parameter_3"), "71110");
    EXPECT_NE(item(130, "zelkor_parameter_1").find("TH0=-0;\nTL0=-255;"), std::string::npos);
}

// A block stored when the reload counted the period as machine cycles keeps its fragment until its
// dialog is confirmed again; then the reload counts the microseconds typed.
TEST_F(MoreDialogs, StoredTimerBlockKeepsItsReloadUntilConfirmedAgain)
{
    click_palette(28);
    ASSERT_TRUE(rt_test::typeText(dialog(28), PANEL_T_S_STR_INT_TIME, "50000"));
    ResetTextBox(dialog(28), PANEL_T_S_TEXTBOX_TIMER_PROGRAM, "P1=~P1");
    ASSERT_TRUE(rt_test::click(dialog(28), ok_button(28)));
    const int section = zelkor_block_section(0);
    const std::string earlier = "\n\nvoid init_timer0()\n{\nEA=1;\nET0=1;\nTH0=-196;\nTL0=-80;\nTMOD=0x01;\n}\n"
                                "\nvoid timer_0(void) interrupt 1\n{\nTH0=-196;\nTL0=-80;\nP1=~P1;\n";
    ASSERT_EQ(Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status,
                             std::to_string(section).c_str(), "zelkor_parameter_1", earlier.c_str()),
              0);

    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    ASSERT_TRUE(rt_test::click(dialog(28), cancel_button(28)));
    EXPECT_EQ(item(section, "zelkor_parameter_1"), earlier);

    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    ASSERT_TRUE(rt_test::click(dialog(28), ok_button(28)));
    EXPECT_EQ(item(section, "zelkor_parameter_1"),
              "\n\nvoid init_timer0()\n{\nEA=1;\nET0=1;\nTH0=-180;\nTL0=-0;\nTMOD=0x01;\n}\n"
              "\nvoid timer_0(void) interrupt 1\n{\nTH0=-180;\nTL0=-0;\nP1=~P1;\n");
    EXPECT_EQ(item(section, "zelkor_parameter_3"), "50000");
}

TEST_F(MoreDialogs, SerialTextTakesNewNamesOnEveryOkAndReportsItsBytes)
{
    const int panel = dialog(20);
    auto confirm = [&](const char *text) {
        if (text) ResetTextBox(panel, PANEL_C_CN_TEXTBOX_COM_SEND_CN, text);
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(panel, ok_button(20)));
    };
    click_palette(20);
    // An empty text would declare an array without elements; it takes no numbers.
    confirm("");
    EXPECT_TRUE(shown_as_popup(panel));
    EXPECT_EQ(rt_test::popups().back().title, blocks::input_refused_title);
    confirm("您好世界啊");
    EXPECT_EQ(rt_test::popups().back().title, "BRIVALE输入中文长度提示!");
    EXPECT_EQ(rt_test::popups().back().text, "您好，您输入的中文的长度是10字节，谢谢!");
    EXPECT_EQ(rt_test::popups().back().style, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(item(130, "zelkor_parameter_3"), "for_1");

    click_palette(20);
    confirm("a");
    EXPECT_EQ(item(210, "zelkor_parameter_2"), "\nuchar code zelkor_com_array_name_2[1]={97};\n");
    EXPECT_EQ(item(210, "zelkor_parameter_3"), "for_2");
    EXPECT_EQ(rt_test::popups().back().text, "您好，您输入的中文的长度是1字节，谢谢!");

    // Confirmed again unchanged, the first block gets the next numbers.
    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    std::vector<char> text(100, '\0');
    GetCtrlValStr(panel, PANEL_C_CN_TEXTBOX_COM_SEND_CN, text.data(), text.size());
    EXPECT_STREQ(text.data(), "您好世界啊");
    confirm(nullptr);
    EXPECT_EQ(item(130, "zelkor_parameter_3"), "for_3");
    EXPECT_NE(item(130, "zelkor_parameter_2").find("zelkor_com_array_name_3[10]"), std::string::npos);
    EXPECT_EQ(item(130, "zelkor_parameter_5"), "您好世界啊");
    EXPECT_EQ(next_block_top, 210);
}

TEST_F(MoreDialogs, SerialTextTooLongForTheNumbersItWouldTakeLeavesTheCountersAlone)
{
    // The shortest text of letters whose code no longer fits once the numbers have three digits;
    // with one-digit numbers it still does.
    std::string text = "a";
    while (blocks::build_com_send_chinese(text, "", 100, 100).ok()) text += 'a';
    ASSERT_TRUE(blocks::build_com_send_chinese(text, "", 1, 1).ok());

    click_palette(20);
    const int panel = dialog(20);
    for (const char *counter : {"zelkor_variety_numbers_key", "zelkor_variety_numbers_com_cn"})
        Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status, "zelkor_varieties", counter,
                       "99");
    ResetTextBox(panel, PANEL_C_CN_TEXTBOX_COM_SEND_CN, text.c_str());
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(panel, ok_button(20)));
    EXPECT_EQ(rt_test::popups().back().title, blocks::input_refused_title);
    EXPECT_TRUE(shown_as_popup(panel));
    EXPECT_EQ(item_in("zelkor_varieties", "zelkor_variety_numbers_key"), "99");
    EXPECT_EQ(item_in("zelkor_varieties", "zelkor_variety_numbers_com_cn"), "99");

    text.pop_back();
    ResetTextBox(panel, PANEL_C_CN_TEXTBOX_COM_SEND_CN, text.c_str());
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(panel, ok_button(20)));
    EXPECT_EQ(item(130, "zelkor_parameter_3"), "for_100");
    EXPECT_NE(item(130, "zelkor_parameter_2").find("zelkor_com_array_name_100["), std::string::npos);
}

TEST_F(MoreDialogs, SystemInitialisationWritesTheProjectsOwnSection)
{
    const std::string init = blocks::init_config_section;
    auto init_item = [&](const char *name) { return item_in(init, name); };
    click_palette(1);
    ASSERT_TRUE(rt_test::click(dialog(1), cancel_button(1)));
    EXPECT_FALSE(has_item_in(init, "zelkor_parameter_1")) << "a cancelled dialog leaves no choice";

    click_palette(1);
    ASSERT_TRUE(rt_test::pickRingItem(dialog(1), PANEL_INIT_RING_INIT_CONFIG_PROG, "外部初始化节点程序"));
    ResetTextBox(dialog(1), 5, "外部");
    const std::string own_before = item(210, "zelkor_parameter_1");
    ASSERT_TRUE(rt_test::click(dialog(1), ok_button(1)));
    EXPECT_EQ(init_item("zelkor_parameter_1"), "1");
    EXPECT_EQ(init_item("zelkor_user_explain_textbox"), "外部");
    EXPECT_FALSE(has_item_in(init, "zelkor_parameter_2"));
    EXPECT_EQ(item(210, "zelkor_parameter_1"), own_before) << "the block's own section is not written";
    EXPECT_FALSE(has_item(210, "zelkor_user_explain_textbox"));
    EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button_of(1)), "外部");
    EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button_of(0)), "");
    EXPECT_EQ(list_line(1), "系统初始化");

    // Either block re-opens with the project's choice and comment.
    SetCtrlIndex(dialog(1), PANEL_INIT_RING_INIT_CONFIG_PROG, 0);
    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    int choice = -1;
    GetCtrlVal(dialog(1), PANEL_INIT_RING_INIT_CONFIG_PROG, &choice);
    EXPECT_EQ(choice, 1);
    std::vector<char> comment(100, '\0');
    GetCtrlValStr(dialog(1), 5, comment.data(), comment.size());
    EXPECT_STREQ(comment.data(), "外部");
    ASSERT_TRUE(rt_test::pickRingItem(dialog(1), PANEL_INIT_RING_INIT_CONFIG_PROG, "系统默认初始化程序"));
    ASSERT_TRUE(rt_test::click(dialog(1), ok_button(1)));
    EXPECT_EQ(init_item("zelkor_parameter_1"), "0");
    EXPECT_EQ(next_block_top, 210);
}

TEST_F(MoreDialogs, SubProgramBrowseFillsThePathOrEmptiesItOnCancel)
{
    click_palette(35);
    const int panel = dialog(35);
    const std::string chosen = project_file("子程序.vlx");
    rt_test::answerFileSelect(2, chosen);
    ASSERT_TRUE(rt_test::click(panel, PANEL_SUBF_BTN_SELECT_FILE));
    const rt_test::PopupRecord &popup = rt_test::popups().back();
    EXPECT_EQ(popup.api, "FileSelectPopup");
    EXPECT_EQ(popup.title, "brivale-请选择一个子程序文件：");
    EXPECT_NE(popup.text.find("zelkor.vlx"), std::string::npos);
    EXPECT_NE(popup.text.find("*.vlx"), std::string::npos);
    EXPECT_TRUE(shown_as_popup(panel));
    EXPECT_EQ(shown(panel, {PANEL_SUBF_STR_FILE_PATH, ""}), chosen);
    ASSERT_TRUE(rt_test::click(panel, ok_button(35)));
    EXPECT_EQ(item(130, "zelkor_parameter_1"), chosen);

    ASSERT_TRUE(rt_test::doubleClick(fronpan(), button_of(0)));
    EXPECT_EQ(shown(panel, {PANEL_SUBF_STR_FILE_PATH, ""}), chosen);
    rt_test::answerFileSelect(0, "");
    ASSERT_TRUE(rt_test::click(panel, PANEL_SUBF_BTN_SELECT_FILE));
    EXPECT_EQ(shown(panel, {PANEL_SUBF_STR_FILE_PATH, ""}), "");
    ASSERT_TRUE(rt_test::click(panel, ok_button(35)));
    EXPECT_TRUE(has_item(130, "zelkor_parameter_1"));
    EXPECT_EQ(item(130, "zelkor_parameter_1"), "");
}

TEST_F(MoreDialogs, VarietyButtonsOpenTheVariableTableAboveTheDialog)
{
    const std::vector<std::pair<int, int>> buttons{
        {9, PANEL_G_AD_BTN_OPEN_VARIETY_TABL},  {10, PANEL_G_TE_BTN_OPEN_VARIETY_TABL},
        {19, PANEL_C_SE_BTN_OPEN_VARIETY_TABL}, {23, PANEL_T_DE_BTN_OPEN_VARIETY_TABL},
        {31, PANEL_LOGI_BTN_OPEN_VARIETY_TABL}, {33, PANEL_IICW_BTN_OPEN_VARIETY_TABL},
        {34, PANEL_IICR_BTN_OPEN_VARIETY_TABL},
    };
    for (const auto &[type, button] : buttons) {
        SCOPED_TRACE(type);
        click_palette(type);
        ASSERT_TRUE(rt_test::click(dialog(type), button));
        EXPECT_EQ(rt_test::topPopup(), panel_handle(PANEL_C_V));
        ASSERT_TRUE(rt_test::click(panel_handle(PANEL_C_V), PANEL_C_V_BTN_QUIT));
        EXPECT_TRUE(shown_as_popup(dialog(type)));
        ASSERT_TRUE(rt_test::click(dialog(type), cancel_button(type)));
    }
}

TEST_F(MoreDialogs, NewDialogRingsStartOnTheirDefaults)
{
    struct Default {
        int type, control;
        std::string label;
    };
    const std::vector<Default> defaults{
        {1, PANEL_INIT_RING_INIT_CONFIG_PROG, "系统默认初始化程序"},
        {25, PANEL_I_IN_RING_INT_NO, "外部中断0"},
        {25, PANEL_I_IN_RING_INT_TRIG_MODEL, "下降沿触发"},
        {25, PANEL_I_IN_RING_INT_STATUE, "打开"},
        {26, PANEL_E_IS_RING_INT_START_NO, "外部中断0"},
        {28, PANEL_T_S_RING_TIMER_S_TIMER_NO, "定时器0"},
        {28, PANEL_T_S_RING_TIMER_START_STAT, "打开"},
        {30, PANEL_T_OS_RING_TIMER_S_TIMER_NO, "定时器0"},
        {30, PANEL_T_OS_RING_TIMER_OPEN_STAT, "打开"},
        {31, PANEL_LOGI_RING_COMP_MARK_LOGIC, "右移位"},
        {32, PANEL_IICI_RING_SET_SDA, "P0_0"},
        {32, PANEL_IICI_RING_SET_SCL, "P0_1"},
        {33, PANEL_IICW_RING_DEVICE_TYPE, "AT2402"},
        {34, PANEL_IICR_RING_DEVICE_TYPE, "AT2402"},
    };
    // A freshly loaded dialog has empty rings; placing its block fills them.
    for (const Default &d : defaults) ClearListCtrl(dialog(d.type), d.control);
    for (const Default &d : defaults) {
        SCOPED_TRACE(d.type);
        click_palette(d.type);
        EXPECT_EQ(shown(dialog(d.type), {d.control, "", How::ring}), d.label) << "control " << d.control;
        ASSERT_TRUE(rt_test::click(dialog(d.type), cancel_button(d.type)));
    }
    const int fresh = LoadPanel(0, "brivale.uir", PANEL_T_S);
    ASSERT_GE(fresh, 0);
    EXPECT_EQ(shown(fresh, {PANEL_T_S_STR_INT_TIME, "", How::number}), "0");
    DiscardPanel(fresh);
}

}  // namespace
}  // namespace bgui

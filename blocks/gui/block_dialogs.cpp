// The block dialogs: each reads its controls into the pure item builders; the frames do the rest.
#include <string>
#include <string_view>
#include <vector>

#include "blocks/block_builders.h"
#include "blocks/block_types.h"
#include "blocks/gui/block_gui.h"
#include "blocks/gui/dialog_frame.h"
#include "blocks/gui/gui_common.h"
#include "blocks/gui/shell_links.h"
#include "project_file.h"
#include "brivale_uir.h"
#include "runtime.h"
#include "shell/panels.h"

using blocks_gui::read_comment;
using blocks_gui::read_text;

namespace {

// A ring's integer value or a numeric control's value; 0 when it cannot be read.
int read_int(int panel, int control)
{
    int value = 0;
    return GetCtrlVal(panel, control, &value) < 0 ? 0 : value;
}

blocks::BlockClock clock_now()
{
    blocks::BlockClock now{};
    GetSystemDate(&now.month, &now.day, &now.year);
    CVI_GetSystemTime(&now.hour, &now.minute, &now.second);
    return now;
}

// Loop variables the other blocks of the project already use.
std::vector<std::string> loop_names_in_use()
{
    std::vector<std::string> names;
    const std::string own = blocks_gui::decimal(next_block_top);
    const int count = blocks_gui::project_block_count();
    for (int i = 0; i < count; ++i) {
        const std::string section = blocks_gui::decimal(zelkor_block_section(i));
        if (section == own) continue;
        const std::string type = blocks_gui::read_project_item(section, "zelkor_control_NO");
        if (type == "21") names.push_back(blocks_gui::read_project_item(section, "zelkor_parameter_2"));
        if (type == "20") names.push_back(blocks_gui::read_project_item(section, "zelkor_parameter_3"));
    }
    return names;
}

std::vector<std::string> variable_table_names()
{
    std::vector<std::string> names;
    int table = panel_handle(PANEL_C_V);
    int count = 0;
    GetNumListItems(table, PANEL_C_V_RING, &count);
    std::vector<char> value(blocks::buffer_100000);
    for (int i = 0; i < count; ++i) {
        value[0] = '\0';
        GetValueFromIndexStr(table, PANEL_C_V_RING, i, value.data(), value.size());
        names.emplace_back(value.data());
    }
    return names;
}

// A name already in the table is reported, a new one is added; the block is stored either way.
void register_defined_variable(int panel)
{
    const std::string name = read_text(panel, PANEL_VARD_STR_VAR_DEF_NAME);
    if (blocks::variable_name_listed(variable_table_names(), name))
        MessageBoxA(nullptr, blocks::variable_exists_message, blocks::variable_exists_title, MB_OK | MB_ICONWARNING);
    else if (!name.empty())
        zelkor_variable_table_append(name.c_str());
}

// Numbers the serial text block takes from the project counters only for a text it accepts, so a
// refused OK leaves the counters as they were.
blocks::BlockBuild build_serial_text(int panel)
{
    const std::string text = read_text(panel, PANEL_C_CN_TEXTBOX_COM_SEND_CN);
    const std::string comment = read_comment(panel);
    // Checked with the very numbers it would take: a longer number can make the code too long.
    blocks::BlockBuild check =
        blocks::build_com_send_chinese(text, comment, zelkor_variety_next_for(), zelkor_variety_next_com_cn());
    if (!check.ok()) return check;
    const int loop_number = zelkor_variety_define_for();
    const int array_number = zelkor_variety_define_com_cn();
    return blocks::build_com_send_chinese(text, comment, loop_number, array_number);
}

void tell_serial_text_length(const blocks::BlockBuild &build)
{
    const std::string *length = blocks::find_item(build.items, blocks::parameter_item_name(4));
    blocks_gui::tell(blocks::com_send_chinese_message(length ? *length : ""), blocks::com_send_chinese_title);
}

// The controls of the I2C write and read dialogs, in the order of their stored items.
struct IicControls {
    int array, byte_count, start_address, device_address, device_type;
};
constexpr IicControls iic_write_controls{PANEL_IICW_STR_IIC_VALUE_TO_WRI, PANEL_IICW_STR_ARRAY_LENGTH,
                                         PANEL_IICW_STR_IIC_ADDR, PANEL_IICW_STR_IIC_DEV_ADDR,
                                         PANEL_IICW_RING_DEVICE_TYPE};
constexpr IicControls iic_read_controls{PANEL_IICR_STR_IIC_VALUE_RECEIVE, PANEL_IICR_STR_ARRAY_LENGTH,
                                        PANEL_IICR_STR_IIC_ADDR, PANEL_IICR_STR_IIC_DEV_ADDR,
                                        PANEL_IICR_RING_DEVICE_TYPE};

using IicBuilder = blocks::BlockBuild (*)(std::string_view, std::string_view, std::string_view, std::string_view,
                                          std::string_view, std::string_view);

template <IicBuilder Build, const IicControls &Controls>
blocks::BlockBuild iic_transfer(int panel)
{
    return Build(read_text(panel, Controls.array), read_text(panel, Controls.byte_count),
                 read_text(panel, Controls.start_address), read_text(panel, Controls.device_address),
                 read_text(panel, Controls.device_type), read_comment(panel));
}

// How a re-open puts a stored item back into a control.
enum class FillKind {
    text,      // string, or the ring item with that value
    text_box,  // emptied, then the text
    digit,     // ring item valued the first character minus '0'
    number,    // the item read as a decimal integer; a control keeps its value when it is none
    nonzero,   // ring item 1 when the item is a number other than 0, else item 0
    timer_routine,  // text box emptied, then the routine inside the stored fragment
};

struct Fill {
    int control;
    int parameter;  // "zelkor_parameter_<n>"
    FillKind kind = FillKind::text;
};

struct BlockDialog {
    int type;
    int panel_id;
    blocks::BlockBuild (*build)(int panel);
    std::vector<Fill> fills;
    void (*before_write)(int panel) = nullptr;
    bool refresh_list = false;
    const char *fixed_section = nullptr;  // written and re-read there instead of the block's section
    bool set_tooltip = true;
    void (*after_hide)(const blocks::BlockBuild &build) = nullptr;
};

std::vector<Fill> iic_fills(const IicControls &c)
{
    return {{c.array, 2}, {c.byte_count, 3}, {c.start_address, 4}, {c.device_address, 5}, {c.device_type, 6}};
}

const std::vector<BlockDialog> &block_dialogs()
{
    static const std::vector<BlockDialog> table{
        {2, PANEL_VARD,
         [](int p) {
             return blocks::build_define_variable(read_text(p, PANEL_VARD_RING_VARETY_TYPE),
                                                  read_text(p, PANEL_VARD_STR_VAR_DEF_NAME),
                                                  read_text(p, PANEL_VARD_STR_DEF_VARIETY_INIT), read_comment(p));
         },
         {{PANEL_VARD_RING_VARETY_TYPE, 1}, {PANEL_VARD_STR_VAR_DEF_NAME, 2}, {PANEL_VARD_STR_DEF_VARIETY_INIT, 3}},
         register_defined_variable, true},
        {5, PANEL_SETV,
         [](int p) {
             return blocks::build_set_variable(read_text(p, PANEL_SETV_STR_VAR_NAME_TO_SET),
                                               read_text(p, PANEL_SETV_STR_VARVALUE_SET), read_comment(p));
         },
         {{PANEL_SETV_STR_VAR_NAME_TO_SET, 2}, {PANEL_SETV_STR_VARVALUE_SET, 3}}, nullptr, false},
        {6, PANEL_S_MA,
         [](int p) { return blocks::build_set_bookmark(read_text(p, PANEL_S_MA_STR_BOOKMARK), read_comment(p)); },
         {{PANEL_S_MA_STR_BOOKMARK, 2}}, nullptr, false},
        {7, PANEL_GOMA,
         [](int p) {
             return blocks::build_goto_bookmark(read_text(p, PANEL_GOMA_STR_GOTO_BOOKMARK), read_comment(p));
         },
         {{PANEL_GOMA_STR_GOTO_BOOKMARK, 2}}, nullptr, false},
        {11, PANEL_S_IO,
         [](int p) {
             return blocks::build_set_io(read_text(p, PANEL_S_IO_RING_SET_IO), read_text(p, PANEL_S_IO_STR_IO_VALUE),
                                         read_comment(p));
         },
         {{PANEL_S_IO_RING_SET_IO, 2}, {PANEL_S_IO_STR_IO_VALUE, 3}}, nullptr, false},
        {12, PANEL_G_IO,
         [](int p) {
             return blocks::build_get_io(read_text(p, PANEL_G_IO_RING_SET_IO), read_text(p, PANEL_G_IO_STR_IO_VALUE),
                                         read_comment(p));
         },
         {{PANEL_G_IO_RING_SET_IO, 2}, {PANEL_G_IO_STR_IO_VALUE, 3}}, nullptr, false},
        {13, PANEL_IF_S,
         [](int p) {
             return blocks::build_if_start(read_text(p, PANEL_IF_S_STR_IF_VARIETY_1),
                                           read_text(p, PANEL_IF_S_RING_IF_START_COMPARE),
                                           read_text(p, PANEL_IF_S_STR_IF_VARIETY_2), read_comment(p));
         },
         {{PANEL_IF_S_STR_IF_VARIETY_1, 2}, {PANEL_IF_S_RING_IF_START_COMPARE, 3}, {PANEL_IF_S_STR_IF_VARIETY_2, 4}},
         nullptr, false},
        {17, PANEL_W_S,
         [](int p) {
             return blocks::build_while_start(read_text(p, PANEL_W_S_STR_WHILE_VARIE_1),
                                              read_text(p, PANEL_W_S_RING_WH_START_COMPARE),
                                              read_text(p, PANEL_W_S_STR_WHILE_VARIE_2), read_comment(p));
         },
         {{PANEL_W_S_STR_WHILE_VARIE_1, 2}, {PANEL_W_S_RING_WH_START_COMPARE, 3}, {PANEL_W_S_STR_WHILE_VARIE_2, 4}},
         nullptr, false},
        {21, PANEL_FOR,
         [](int p) {
             const blocks::BlockClock now = clock_now();
             const std::string count = read_text(p, PANEL_FOR_STR_FOR_TIMES);
             return blocks::build_for_start(count, read_comment(p), now, loop_names_in_use());
         },
         {{PANEL_FOR_STR_FOR_TIMES, 3}}, nullptr, false},
        {1, PANEL_INIT,
         [](int p) {
             return blocks::build_system_init(read_int(p, PANEL_INIT_RING_INIT_CONFIG_PROG), read_comment(p));
         },
         {{PANEL_INIT_RING_INIT_CONFIG_PROG, 1, FillKind::nonzero}}, nullptr, false, blocks::init_config_section},
        {9, PANEL_G_AD,
         [](int p) {
             return blocks::build_get_ad_value(read_text(p, PANEL_G_AD_STR_AD_VALUE_SAVE_T0),
                                               read_text(p, PANEL_G_AD_STR_AD_CH), read_comment(p));
         },
         {{PANEL_G_AD_STR_AD_VALUE_SAVE_T0, 1}, {PANEL_G_AD_STR_AD_CH, 2}}},
        {10, PANEL_G_TE,
         [](int p) { return blocks::build_get_temperature(read_text(p, PANEL_G_TE_STR_GET_TEMP), read_comment(p)); },
         {{PANEL_G_TE_STR_GET_TEMP, 1}}},
        {19, PANEL_C_SE,
         [](int p) {
             return blocks::build_com_send_data(read_text(p, PANEL_C_SE_STR_COM_SEND_VARIETY), read_comment(p));
         },
         {{PANEL_C_SE_STR_COM_SEND_VARIETY, 1}}},
        {20, PANEL_C_CN, build_serial_text, {{PANEL_C_CN_TEXTBOX_COM_SEND_CN, 5, FillKind::text_box}}, nullptr,
         false, nullptr, false, tell_serial_text_length},
        {23, PANEL_T_DE,
         [](int p) { return blocks::build_time_delay(read_text(p, PANEL_T_DE_STR_TIME_DELAY), read_comment(p)); },
         {{PANEL_T_DE_STR_TIME_DELAY, 1}}},
        {24, PANEL_U_CU,
         [](int p) {
             return blocks::build_user_code(read_text(p, PANEL_U_CU_TEXTBOX_USER_CUSTOMIZ), read_comment(p));
         },
         {{PANEL_U_CU_TEXTBOX_USER_CUSTOMIZ, 2, FillKind::text_box}}},
        {25, PANEL_I_IN,
         [](int p) {
             return blocks::build_init_external_interrupt(
                 read_int(p, PANEL_I_IN_RING_INT_NO), read_int(p, PANEL_I_IN_RING_INT_TRIG_MODEL),
                 read_int(p, PANEL_I_IN_RING_INT_STATUE), read_comment(p));
         },
         {{PANEL_I_IN_RING_INT_NO, 2, FillKind::digit},
          {PANEL_I_IN_RING_INT_TRIG_MODEL, 3, FillKind::digit},
          {PANEL_I_IN_RING_INT_STATUE, 4, FillKind::digit}}},
        {26, PANEL_E_IS,
         [](int p) {
             return blocks::build_external_interrupt_start(read_int(p, PANEL_E_IS_RING_INT_START_NO),
                                                           read_text(p, PANEL_E_IS_TEXTBOX_INT_PROGRMME),
                                                           read_comment(p));
         },
         {{PANEL_E_IS_RING_INT_START_NO, 2, FillKind::digit},
          {PANEL_E_IS_TEXTBOX_INT_PROGRMME, 3, FillKind::text_box}}},
        // The routine is stored only inside the fragment and comes back from there; the state ring
        // is not stored and keeps what it shows.
        {28, PANEL_T_S,
         [](int p) {
             return blocks::build_timer_interrupt_start(
                 read_int(p, PANEL_T_S_RING_TIMER_S_TIMER_NO), read_text(p, PANEL_T_S_TEXTBOX_TIMER_PROGRAM),
                 read_int(p, PANEL_T_S_RING_TIMER_START_STAT), read_int(p, PANEL_T_S_STR_INT_TIME),
                 read_comment(p));
         },
         {{PANEL_T_S_RING_TIMER_S_TIMER_NO, 2, FillKind::digit},
          {PANEL_T_S_STR_INT_TIME, 3, FillKind::number},
          {PANEL_T_S_TEXTBOX_TIMER_PROGRAM, 1, FillKind::timer_routine}}},
        {30, PANEL_T_OS,
         [](int p) {
             return blocks::build_timer_open_shutdown(read_int(p, PANEL_T_OS_RING_TIMER_S_TIMER_NO),
                                                      read_int(p, PANEL_T_OS_RING_TIMER_OPEN_STAT), read_comment(p));
         },
         {{PANEL_T_OS_RING_TIMER_S_TIMER_NO, 2, FillKind::number},
          {PANEL_T_OS_RING_TIMER_OPEN_STAT, 3, FillKind::number}}},
        {31, PANEL_LOGI,
         [](int p) {
             return blocks::build_logic(read_text(p, PANEL_LOGI_STR_LOGIC_RESULT_VAL),
                                        read_text(p, PANEL_LOGI_STR_VARIETY_1),
                                        read_text(p, PANEL_LOGI_RING_COMP_MARK_LOGIC),
                                        read_text(p, PANEL_LOGI_STR_VARIETY_2), read_comment(p));
         },
         {{PANEL_LOGI_STR_LOGIC_RESULT_VAL, 2},
          {PANEL_LOGI_STR_VARIETY_1, 3},
          {PANEL_LOGI_RING_COMP_MARK_LOGIC, 4},
          {PANEL_LOGI_STR_VARIETY_2, 5}}},
        {32, PANEL_IICI,
         [](int p) {
             return blocks::build_init_iic(read_text(p, PANEL_IICI_RING_SET_SDA), read_text(p, PANEL_IICI_RING_SET_SCL),
                                           read_comment(p));
         },
         {{PANEL_IICI_RING_SET_SDA, 2}, {PANEL_IICI_RING_SET_SCL, 3}}},
        {33, PANEL_IICW, iic_transfer<blocks::build_write_iic, iic_write_controls>, iic_fills(iic_write_controls)},
        {34, PANEL_IICR, iic_transfer<blocks::build_read_iic, iic_read_controls>, iic_fills(iic_read_controls)},
        {35, PANEL_SUBF,
         [](int p) { return blocks::build_sub_file(read_text(p, PANEL_SUBF_STR_FILE_PATH), read_comment(p)); },
         {{PANEL_SUBF_STR_FILE_PATH, 1}}},
    };
    return table;
}

const BlockDialog *dialog_of_panel(int panel)
{
    for (const BlockDialog &dialog : block_dialogs())
        if (panel_handle(dialog.panel_id) == panel) return &dialog;
    return nullptr;
}

const BlockDialog *dialog_of_type(int type)
{
    for (const BlockDialog &dialog : block_dialogs())
        if (dialog.type == type) return &dialog;
    return nullptr;
}

int block_dialog_ok(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    const BlockDialog *dialog = dialog_of_panel(panel);
    if (!dialog) return 0;
    blocks_gui::OkSteps steps;
    steps.build = dialog->build;
    if (dialog->before_write) steps.before_write = dialog->before_write;
    steps.refresh_list = dialog->refresh_list;
    steps.fixed_section = dialog->fixed_section;
    steps.set_tooltip = dialog->set_tooltip;
    if (dialog->after_hide) steps.after_hide = dialog->after_hide;
    blocks_gui::run_ok_frame(panel, steps);
    return 0;
}

int block_dialog_cancel(int panel, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) blocks_gui::run_cancel_frame(panel);
    return 0;
}

void fill_control(int panel, const Fill &fill, const std::string &value)
{
    int number = 0;
    switch (fill.kind) {
    case FillKind::text: SetCtrlVal(panel, fill.control, value.c_str()); break;
    case FillKind::text_box: ResetTextBox(panel, fill.control, value.c_str()); break;
    case FillKind::digit: SetCtrlVal(panel, fill.control, static_cast<unsigned char>(value.c_str()[0]) - '0'); break;
    case FillKind::number:
        if (zelkor_strict_decimal(value.c_str(), &number)) SetCtrlVal(panel, fill.control, number);
        break;
    case FillKind::nonzero:
        zelkor_strict_decimal(value.c_str(), &number);
        SetCtrlVal(panel, fill.control, number != 0 ? 1 : 0);
        break;
    case FillKind::timer_routine:
        ResetTextBox(panel, fill.control, blocks::timer_routine_from_fragment(value).c_str());
        break;
    }
}

template <int Type>
void fill_block_dialog(int panel, const char *section)
{
    const BlockDialog *dialog = dialog_of_type(Type);
    zelkor_prepare_block_dialog(dialog->panel_id);
    const std::string source = dialog->fixed_section ? dialog->fixed_section : section;
    for (const Fill &fill : dialog->fills)
        fill_control(panel, fill,
                     blocks_gui::read_project_item(source, blocks::parameter_item_name(fill.parameter).c_str()));
}

struct FillEntry {
    int type;
    void (*fill)(int panel, const char *section);
};

constexpr FillEntry fill_entries[] = {
    {1, fill_block_dialog<1>},   {2, fill_block_dialog<2>},   {5, fill_block_dialog<5>},
    {6, fill_block_dialog<6>},   {7, fill_block_dialog<7>},   {9, fill_block_dialog<9>},
    {10, fill_block_dialog<10>}, {11, fill_block_dialog<11>}, {12, fill_block_dialog<12>},
    {13, fill_block_dialog<13>}, {17, fill_block_dialog<17>}, {19, fill_block_dialog<19>},
    {20, fill_block_dialog<20>}, {21, fill_block_dialog<21>}, {23, fill_block_dialog<23>},
    {24, fill_block_dialog<24>}, {25, fill_block_dialog<25>}, {26, fill_block_dialog<26>},
    {28, fill_block_dialog<28>}, {30, fill_block_dialog<30>}, {31, fill_block_dialog<31>},
    {32, fill_block_dialog<32>}, {33, fill_block_dialog<33>}, {34, fill_block_dialog<34>},
    {35, fill_block_dialog<35>},
};

// OK and Cancel of every dialog here, bound by the names the type table gives, and the re-open
// fills handed to the block column.
const bool dialogs_registered = [] {
    for (const FillEntry &entry : fill_entries) {
        const blocks::BlockType *type = blocks::find_block_type(entry.type);
        RegisterCtrlCallback(type->ok_callback, block_dialog_ok);
        RegisterCtrlCallback(type->cancel_callback, block_dialog_cancel);
        register_block_dialog(entry.type, dialog_of_type(entry.type)->panel_id, entry.fill);
    }
    return true;
}();

}  // namespace

// The sub-program file dialog's browse button: the chosen file's full path, or nothing when the
// user cancels.
int zelkor_invoke_sub_file_select_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    char path[MAX_PATHNAME_LEN] = "";
    select_file("zelkor.vlx", "*.vlx", "brivale-请选择一个子程序文件：", VAL_OK_BUTTON, 1, 0, path);
    SetCtrlVal(panel, PANEL_SUBF_STR_FILE_PATH, path);
    return 0;
}
RT_CALLBACK(zelkor_invoke_sub_file_select_callback);

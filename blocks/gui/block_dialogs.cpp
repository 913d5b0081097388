// The dialogs of the variable, bookmark, I/O pin, IF, WHILE and FOR blocks: each reads its
// controls into the pure item builders; the frames do the rest.
#include <string>
#include <vector>

#include "blocks/block_builders.h"
#include "blocks/block_types.h"
#include "blocks/gui/block_gui.h"
#include "blocks/gui/dialog_frame.h"
#include "blocks/gui/gui_common.h"
#include "blocks/gui/shell_links.h"
#include "brivale_uir.h"
#include "runtime.h"
#include "shell/panels.h"

using blocks_gui::read_comment;
using blocks_gui::read_text;

namespace {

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
        const std::string section = blocks_gui::decimal(130 + 80 * i);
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

struct Fill {
    int control;
    int parameter;  // "zelkor_parameter_<n>"
};

struct BlockDialog {
    int type;
    int panel_id;
    blocks::BlockBuild (*build)(int panel);
    std::vector<Fill> fills;
    void (*before_write)(int panel);
    bool refresh_list;
};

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
    blocks_gui::run_ok_frame(panel, steps);
    return 0;
}

int block_dialog_cancel(int panel, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) blocks_gui::run_cancel_frame(panel);
    return 0;
}

template <int Type>
void fill_block_dialog(int panel, const char *section)
{
    const BlockDialog *dialog = dialog_of_type(Type);
    zelkor_prepare_block_dialog(dialog->panel_id);
    for (const Fill &fill : dialog->fills)
        SetCtrlVal(panel, fill.control,
                   blocks_gui::read_project_item(section, blocks::parameter_item_name(fill.parameter).c_str()).c_str());
}

struct FillEntry {
    int type;
    void (*fill)(int panel, const char *section);
};

constexpr FillEntry fill_entries[] = {
    {2, fill_block_dialog<2>},   {5, fill_block_dialog<5>},   {6, fill_block_dialog<6>},
    {7, fill_block_dialog<7>},   {11, fill_block_dialog<11>}, {12, fill_block_dialog<12>},
    {13, fill_block_dialog<13>}, {17, fill_block_dialog<17>}, {21, fill_block_dialog<21>},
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

#include "blocks/gui/dialog_frame.h"

#include <string_view>

#include "blocks/dialog_rings.h"
#include "blocks/edit_modes.h"
#include "blocks/gui/block_gui.h"
#include "blocks/gui/gui_common.h"
#include "blocks/gui/shell_links.h"
#include "shell/column/column_text.h"
#include "blocks/block_types.h"
#include "brivale_uir.h"
#include "runtime.h"
#include "shell/panels.h"

namespace blocks_gui {

std::string read_comment(int panel) { return read_text(panel, comment_box); }

void run_ok_frame(int panel, const OkSteps &steps)
{
    zelkor_user_interface_process(1);
    auto refuse = [](const std::string &why) {
        zelkor_user_interface_process(0);
        tell(why, blocks::input_refused_title);
    };
    blocks::BlockBuild build = steps.build(panel);
    if (!build.ok()) return refuse(build.error);
    // Checked before the dialog's own steps run, so that a refusal leaves everything as it was.
    const std::string section = steps.fixed_section ? steps.fixed_section : decimal(next_block_top);
    if (!project_items_fit(section, build.items)) return refuse(items_refused_message);
    if (steps.before_write) steps.before_write(panel);
    if (!write_project_items(section, build.items)) return refuse(items_refused_message);
    if (steps.set_tooltip) {
        const std::string *comment = blocks::find_item(build.items, blocks::comment_item);
        SetCtrlToolTipAttribute(fronpan(), current_block_button_id, CTRL_TOOLTIP_ATTR_TEXT,
                                comment ? comment->c_str() : "");
    }
    const int position = column::position_of_section(next_block_top);
    zelkor_closing_steps();
    if (steps.refresh_list && steps.fixed_section)
        zelkor_refresh_ctrl_list();
    else if (steps.refresh_list)
        zelkor_refresh_ctrl_list_line(position);
    HidePanel(panel);
    if (steps.after_hide) steps.after_hide(build);
    zelkor_user_interface_process(0);
}

void run_cancel_frame(int panel)
{
    zelkor_closing_steps();
    HidePanel(panel);
}

}  // namespace blocks_gui

namespace {

struct DialogPanel {
    std::string_view name;
    int resource_id;
};

// Resource ids of the block dialogs, by the panel names of the type table.
constexpr DialogPanel dialog_panels[] = {
    {"PANEL_INIT", 32}, {"PANEL_VARD", 47}, {"PANEL_SETV", 39}, {"PANEL_S_MA", 38}, {"PANEL_GOMA", 24},
    {"PANEL_G_AD", 20}, {"PANEL_G_TE", 23}, {"PANEL_S_IO", 37}, {"PANEL_G_IO", 21}, {"PANEL_IF_S", 28},
    {"PANEL_W_S", 48},  {"PANEL_C_SE", 7},  {"PANEL_C_CN", 6},  {"PANEL_FOR", 18},  {"PANEL_T_DE", 43},
    {"PANEL_U_CU", 46}, {"PANEL_I_IN", 27}, {"PANEL_E_IS", 15}, {"PANEL_T_S", 45},  {"PANEL_T_OS", 44},
    {"PANEL_LOGI", 34}, {"PANEL_IICI", 29}, {"PANEL_IICW", 31}, {"PANEL_IICR", 30}, {"PANEL_SUBF", 42},
};

struct DialogRing {
    int resource_id;
    int control;
    const blocks::TextRing &(*ring)();
};

const DialogRing dialog_rings[] = {
    {PANEL_VARD, PANEL_VARD_RING_VARETY_TYPE, blocks::variable_type_ring},
    {PANEL_S_IO, PANEL_S_IO_RING_SET_IO, blocks::io_pin_ring},
    {PANEL_G_IO, PANEL_G_IO_RING_SET_IO, blocks::io_pin_ring},
    {PANEL_IF_S, PANEL_IF_S_RING_IF_START_COMPARE, blocks::compare_operator_ring},
    {PANEL_W_S, PANEL_W_S_RING_WH_START_COMPARE, blocks::compare_operator_ring},
    {PANEL_LOGI, PANEL_LOGI_RING_COMP_MARK_LOGIC, blocks::logic_operator_ring},
    {PANEL_IICI, PANEL_IICI_RING_SET_SDA, blocks::iic_sda_ring},
    {PANEL_IICI, PANEL_IICI_RING_SET_SCL, blocks::iic_scl_ring},
    {PANEL_IICW, PANEL_IICW_RING_DEVICE_TYPE, blocks::iic_device_ring},
    {PANEL_IICR, PANEL_IICR_RING_DEVICE_TYPE, blocks::iic_device_ring},
};

struct DialogIntRing {
    int resource_id;
    int control;
    const blocks::IntRing &(*ring)();
};

const DialogIntRing dialog_int_rings[] = {
    {PANEL_INIT, PANEL_INIT_RING_INIT_CONFIG_PROG, blocks::init_source_ring},
    {PANEL_I_IN, PANEL_I_IN_RING_INT_NO, blocks::interrupt_number_ring},
    {PANEL_I_IN, PANEL_I_IN_RING_INT_TRIG_MODEL, blocks::interrupt_trigger_ring},
    {PANEL_I_IN, PANEL_I_IN_RING_INT_STATUE, blocks::open_state_ring},
    {PANEL_E_IS, PANEL_E_IS_RING_INT_START_NO, blocks::interrupt_number_ring},
    {PANEL_T_S, PANEL_T_S_RING_TIMER_S_TIMER_NO, blocks::timer_number_ring},
    {PANEL_T_S, PANEL_T_S_RING_TIMER_START_STAT, blocks::open_state_ring},
    {PANEL_T_OS, PANEL_T_OS_RING_TIMER_S_TIMER_NO, blocks::timer_number_ring},
    {PANEL_T_OS, PANEL_T_OS_RING_TIMER_OPEN_STAT, blocks::open_state_ring},
};

// Whether a ring of a loaded dialog still has to get its items.
bool ring_is_empty(int panel, int control)
{
    int count = 0;
    return GetNumListItems(panel, control, &count) >= 0 && count == 0;
}

}  // namespace

int zelkor_block_dialog_panel_id(int type_number)
{
    const blocks::BlockType *type = blocks::find_block_type(type_number);
    if (!type || !type->dialog_panel) return 0;
    for (const DialogPanel &panel : dialog_panels)
        if (panel.name == type->dialog_panel) return panel.resource_id;
    return 0;
}

void zelkor_prepare_block_dialog(int panel_resource_id)
{
    int panel = panel_handle(panel_resource_id);
    if (panel < 0) return;
    for (const DialogRing &entry : dialog_rings) {
        if (entry.resource_id != panel_resource_id || !ring_is_empty(panel, entry.control)) continue;
        const blocks::TextRing &ring = entry.ring();
        for (const blocks::TextRingItem &item : ring.items)
            InsertListItem(panel, entry.control, -1, item.label.c_str(), item.value.c_str());
        SetCtrlIndex(panel, entry.control, static_cast<int>(ring.default_index));
    }
    for (const DialogIntRing &entry : dialog_int_rings) {
        if (entry.resource_id != panel_resource_id || !ring_is_empty(panel, entry.control)) continue;
        for (const blocks::IntRingItem &item : entry.ring().items)
            InsertListItem(panel, entry.control, -1, item.label, item.value);
        SetCtrlIndex(panel, entry.control, 0);
    }
}

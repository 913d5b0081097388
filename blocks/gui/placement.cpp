// The palette: tooltips, and the insertion callbacks that place a block into the column.
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "blocks/block_types.h"
#include "blocks/edit_modes.h"
#include "blocks/gui/block_gui.h"
#include "blocks/gui/gui_common.h"
#include "blocks/gui/shell_links.h"
#include "shell/column/column_text.h"
#include "brivale_uir.h"
#include "project_file.h"
#include "runtime.h"
#include "shell/panels.h"

using blocks_gui::controlpan;
using blocks_gui::fronpan;
using blocks_gui::project_open;

namespace {

const char *const project_write_failed_message = "您好！无法写入程序文件，请检查文件路径和写入权限！";
const char *const path_too_long_message = "您好！文件路径太长，请选择一个较短的路径！";
const char *const project_write_failed_title = "程序文件写入失败";
const char *const replace_title = "保存提示信息";

void lock_for_serial_send(bool lock)
{
    if (lock) {
        SetPanelAttribute(fronpan(), ATTR_DIMMED, 1);
        SetPanelAttribute(controlpan(), ATTR_DIMMED, 1);
    } else {
        SetPanelAttribute(controlpan(), ATTR_DIMMED, 0);
        SetPanelAttribute(fronpan(), ATTR_DIMMED, 0);
    }
}

void place(const blocks::BlockType &type)
{
    const bool serial_send = type.number == 19;
    const bool start = type.role == blocks::BlockRole::structure_start;
    const bool end = type.role == blocks::BlockRole::structure_end;
    // Read before the finishing steps clear it: a start placed after a chosen block keeps the
    // column's indentation, with or without a dialog.
    const bool inserting = mode_insert_flag != 0;
    const bool replacing = mode_replace_flag && replace_pending;

    if (serial_send) lock_for_serial_send(true);
    else zelkor_user_interface_process(1);
    auto unlock = [&] {
        if (serial_send) lock_for_serial_send(false);
        else zelkor_user_interface_process(0);
    };

    if (!replacing && blocks_gui::program_full()) {
        unlock();
        blocks_gui::tell_program_full();
        return;
    }
    if (!project_open() && !zelkor_make_project_for_first_block(type.number == 4 ? 0 : 1)) {
        unlock();
        return;
    }

    if (end) ctrlYAccodinateSub();
    const int button = zelkor_new_block_button(type);
    const int section = next_block_top;
    // The type table's own names and numbers: the store takes them.
    const blocks::Items items = blocks::new_block_section_items(type, current_block_button_id);
    (void)(inserting ? blocks_gui::write_inserted_block_section(blocks_gui::decimal(section), items)
                     : blocks_gui::write_project_items(blocks_gui::decimal(section), items));
    if (!replacing) zelkor_detect_control_numbers_in_file();

    int dialog = type.has_dialog() ? panel_handle(zelkor_block_dialog_panel_id(type.number)) : -1;
    if (!type.has_dialog()) {
        zelkor_replace_finish();
        zelkor_insert_finish();
    } else if (dialog < 0) {
        // Its dialog has not joined the program yet: the block keeps its defaults, as after Cancel.
        zelkor_closing_steps();
    }
    zelkor_refresh_ctrl_list_line(column::position_of_section(section));
    if (button > 0) zelkor_show_block_button(button);
    if (dialog >= 0) {
        zelkor_prepare_block_dialog(zelkor_block_dialog_panel_id(type.number));
        InstallPopup(dialog);
    }
    if (end) reArrangeCtrls();
    unlock();
    if (start && !inserting) ctrlYAccodinateAdd();
}

template <int Type>
int insert_block_callback(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) zelkor_place_block(Type);
    return 0;
}

}  // namespace

// With no project open, the user names the new project file; it is created at once, empty. A file
// already there is emptied only when the user agrees: it may be an earlier program.
bool zelkor_make_project_for_first_block(int allow_make_directory)
{
    char path[MAX_PATHNAME_LEN] = "";
    // A window here can always be closed, so the pop-up offers Cancel openly; leaving it places
    // nothing.
    int chosen = select_file("zelkor.vlx", "*.vlx", "Save file", VAL_SAVE_BUTTON, 1, allow_make_directory, path);
    if (chosen == VAL_NO_FILE_SELECTED || path[0] == '\0') return false;
    const std::size_t length = std::strlen(path);
    if (length >= sizeof project_path) {
        blocks_gui::tell(path_too_long_message, project_write_failed_title);
        return false;
    }
    if (chosen == VAL_EXISTING_FILE_SELECTED && !replace_confirmed(path, replace_title)) return false;
    // The write replaces an existing file in one step, so it is not deleted first: if the write
    // fails, the old file is still there.
    // A store left behind without a path belongs to no project.
    if (project_store) Ini_Dispose(project_store);
    project_store = Ini_New(1);
    std::memcpy(project_path, path, length + 1);
    if (Ini_WriteToFile(project_store, project_path) < 0)
        blocks_gui::tell(project_write_failed_message, project_write_failed_title);
    remember_project_file();
    return true;
}

void zelkor_place_block(int type_number)
{
    const blocks::BlockType *type = blocks::find_block_type(type_number);
    if (type && type_number != blocks::library_block_type) place(*type);
}

// One insertion callback per built-in type, bound by the names the type table gives.
template <std::size_t... Index>
constexpr std::array<CtrlCallbackPtr, sizeof...(Index)> insertion_callbacks(std::index_sequence<Index...>)
{
    return {&insert_block_callback<static_cast<int>(Index) + 1>...};
}

namespace {
const bool insertion_callbacks_registered = [] {
    constexpr auto callbacks = insertion_callbacks(std::make_index_sequence<35>());
    for (int type = 1; type <= 35; ++type)
        RegisterCtrlCallback(blocks::find_block_type(type)->insert_callback, callbacks[type - 1]);
    return true;
}();
}  // namespace

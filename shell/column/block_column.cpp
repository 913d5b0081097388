#include "block_column.h"

#include <algorithm>
#include <string>

#include "block_events.h"
#include "column_links.h"
#include "column_store.h"
#include "column_text.h"
#include "program_list.h"
#include "runtime.h"
#include "shell/menus.h"

int indent_step = column::indent_step;

void ctrlYAccodinateAdd(void) {
  if (mode_insert_flag == 0) block_left += indent_step;
}

void ctrlYAccodinateSub(void) {
  if (mode_insert_flag == 0) block_left -= indent_step;
}

int zelkor_new_block_button(const blocks::BlockType& type, const char* label, const char* image,
                            int library_kind) {
  const int panel = column::fronpan();
  const int id = NewCtrl(panel, CTRL_PICTURE_TOGGLE_BUTTON, label ? label : type.button_label,
                         next_block_top, block_left);
  if (id < 0) return id;
  current_block_button_id = id;
  SetCtrlAttribute(panel, id, ATTR_HEIGHT, column::block_button_size);
  SetCtrlAttribute(panel, id, ATTR_WIDTH, column::block_button_size);
  SetCtrlAttribute(panel, id, ATTR_IMAGE_FILE, image ? image : type.bitmap);
  const int colour = blocks::block_colour(type, library_kind);
  if (colour != blocks::no_colour) {
    SetCtrlAttribute(panel, id, ATTR_CMD_BUTTON_COLOR, colour);
    SetCtrlAttribute(panel, id, ATTR_ON_COLOR, colour);
  }
  next_block_top += column::block_step;
  InstallCtrlCallback(panel, id,
                      type.has_dialog() ? zelkor_system_init_installevent_function
                                        : zelkor_system_init_installevent_function_2,
                      nullptr);
  return id;
}

void zelkor_show_block_button(int button) {
  const int panel = column::fronpan();
  int top = 0, offset = 0, height = 0;
  if (GetCtrlAttribute(panel, button, ATTR_TOP, &top) < 0) return;
  GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
  GetPanelAttribute(panel, ATTR_PANEL_HEIGHT, &height);
  const int room_bottom = offset + height - banner_height;
  int wanted = offset;
  if (top + column::block_button_size > room_bottom)
    wanted = top + column::block_button_size + banner_height - height;
  else if (top < offset)
    wanted = top - column::first_block_top;
  if (wanted == offset) return;
  SetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, std::max(0, wanted));
  GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
  place_fixed_controls_for_scroll(panel, offset);
}

namespace {

// Makes one block's button, indented by its role; 0 when the table does not know its type.
int place_block(const blocks::BlockType& type, IniText store, const std::string& section) {
  if (type.number != blocks::library_block_type) {
    const blocks::BlockRole role = type.role;
    if (role == blocks::BlockRole::structure_end) ctrlYAccodinateSub();
    const int id = zelkor_new_block_button(type);
    if (role == blocks::BlockRole::structure_start) ctrlYAccodinateAdd();
    return id;
  }
  const column::LibraryBlock library = column::read_library_block(
      column::read_item(store, section, "zelkor_parameter_1"), column::read_item(store, section, "zelkor_parameter_2"));
  if (library.kind == blocks::library_kind_end) ctrlYAccodinateSub();
  const int id = zelkor_new_block_button(type, library.name.c_str(), library.icon.c_str(), library.kind);
  if (library.kind == blocks::library_kind_start) ctrlYAccodinateAdd();
  return id;
}

void add_variable_name(const std::string& name) {
  InsertListItem(panel_handle(panel_c_v_id), 2, -1, name.c_str(), name.c_str());
}

}  // namespace

void zelkor_rebuild_block_column(int from_handoff) {
  IniText store = project_store;
  const int count = column::loader_block_count(store);
  const int wait = panel_handle(PANEL_WAIT);
  if (from_handoff) {
    SetPanelAttribute(column::controlpan(), ATTR_DIMMED, 1);
    InstallPopup(wait);
  } else {
    InstallPopup(wait);
    SetPanelAttribute(column::controlpan(), ATTR_DIMMED, 1);
  }
  const bool add_names = from_handoff || !project_reload_flag;
  const int panel = column::fronpan();
  // A block whose section keeps an old button id would move another block's button in later edits.
  bool ids_stored = true;

  for (int i = 0; i < count; ++i) {
    const std::string section = column::section_name(column::block_section(i));
    const std::string stored_id = column::read_item(store, section, "zelkor_control_ID", 200);
    const std::string no = column::read_item(store, section, "zelkor_control_NO", 200);
    const blocks::BlockType* type = column::stored_block_type(no);
    if (!type) {
      // No button: the slot stays so that every later button keeps its own section, and the id
      // it names now belongs to no button of this block.
      next_block_top += column::block_step;
      if (!stored_id.empty() && stored_id != "0")
        ids_stored = column::write_item(store, section, "zelkor_control_ID", "0") && ids_stored;
      continue;
    }
    std::string comment = type->number == 1
                              ? column::read_item(store, blocks::init_config_section, blocks::comment_item)
                              : column::read_item(store, section, blocks::comment_item);
    if (type->number == 2 && add_names) add_variable_name(column::read_item(store, section, "zelkor_parameter_2"));
    const int id = place_block(*type, store, section);
    if (id < 0) continue;
    const std::string id_text = std::to_string(id);
    if (stored_id != id_text)
      ids_stored = column::write_item(store, section, "zelkor_control_ID", id_text) && ids_stored;
    SetCtrlToolTipAttribute(panel, current_block_button_id, CTRL_TOOLTIP_ATTR_TEXT, comment.c_str());
  }

  next_block_top = column::block_top(count);
  zelkor_refresh_ctrl_list();
  HidePanel(wait);
  SetPanelAttribute(column::controlpan(), ATTR_DIMMED, 0);
  if (!ids_stored)
    MessageBoxA(nullptr, "您好！程序中控件的编号无法更新，请保存并重新打开此程序后再编辑！", "文件打开提示",
                MB_OK | MB_ICONWARNING);
}

#include "block_events.h"

#include <string>

#include "block_dialogs.h"
#include "column_links.h"
#include "column_store.h"
#include "column_text.h"
#include "program_list.h"
#include "runtime.h"
#include "shell/column/renumber.h"

int pic_panel_shown = 1;
int last_focused_block = 0;

namespace {

constexpr int menu_item_delete = 3;
constexpr int menu_item_insert = 4;
constexpr int comment_box = 5;

int toggle_value(int control) {
  int value = 0;
  GetCtrlVal(column::controlpan(), control, &value);
  return value;
}

void set_toggle(int control, int value) { SetCtrlVal(column::controlpan(), control, value); }

void clear_modes() {
  set_toggle(column::toggle_delete, 0);
  set_toggle(column::toggle_replace, 0);
  set_toggle(column::toggle_insert, 0);
  mode_delete_flag = mode_insert_flag = mode_replace_flag = 0;
}

// Reads the delete and insert toggles into their flags; true when either is armed.
bool delete_or_insert_armed() {
  mode_delete_flag = toggle_value(column::toggle_delete);
  mode_insert_flag = toggle_value(column::toggle_insert);
  return mode_delete_flag || mode_insert_flag;
}

int button_section(int panel, int control) {
  int top = 0;
  GetCtrlAttribute(panel, control, ATTR_TOP, &top);
  return column::section_of_top(top);
}

void refuse_edit(const char* text) { MessageBoxA(nullptr, text, "控件编辑提示信息", MB_OK | MB_ICONWARNING); }

bool confirmed(const char* text, const char* title) {
  return MessageBoxA(nullptr, text, title, MB_YESNO | MB_ICONWARNING) == IDYES;
}

void delete_block(int panel, int control, int section) {
  SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
  saved_next_top = next_block_top;
  if (!confirmed("您好！请问您真的要删除控件吗？此操作不可以逆反！", "您真的要删除控件吗？")) {
    clear_modes();
    SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
    return;
  }
  const int wait = panel_handle(PANEL_WAIT);
  InstallPopup(wait);
  const bool moved = zelkor_rebuild_file_after_del_ctrl(section) == 1;
  clear_modes();
  if (!moved) {
    HidePanel(wait);
    SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
    refuse_edit("您好！此控件后面有内容超过99999字节的控件，无法移动，不能删除此控件！");
    return;
  }
  DiscardCtrl(panel, control);
  next_block_top = saved_next_top - column::block_step;
  zelkor_refresh_ctrl_list_after_move(column::position_of_section(section), -1);
  HidePanel(wait);
}

void replace_block(int panel, int control, int section) {
  if (!confirmed("您好！请问您真的要替换控件吗？此操作不可以逆反！", "您真的要替换控件吗？")) {
    clear_modes();
    return;
  }
  const int wait = panel_handle(PANEL_WAIT);
  InstallPopup(wait);
  replace_pending = 1;
  DiscardCtrl(panel, control);
  MessageBoxA(nullptr, "您好！请选择您需要用来替换的新的控件放入原位置！谢谢 ！", "请选择新的控件！",
              MB_OK | MB_ICONWARNING);
  saved_next_top = next_block_top;
  next_block_top = section - column::block_step;
  zelkor_refresh_ctrl_list();
  HidePanel(wait);
}

void insert_after_block(int panel, int control, int section, bool dialog_handler) {
  SetCtrlAttribute(panel, control, ATTR_DIMMED, 1);
  if (!confirmed("您好！请问您真的要在您选定的控件后面插入一个新控件吗？此操作不可以逆反！", "您真的要插入控件吗？")) {
    clear_modes();
    SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
    return;
  }
  // A full column takes no new block, so the step could never end.
  if (column::strict_block_count(project_store) >= column::max_block_count) {
    clear_modes();
    SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
    MessageBoxA(nullptr, "您好！本程序的控件数量已达到上限99999个，不能再插入新的控件！", "控件数量已达上限",
                MB_OK | MB_ICONWARNING);
    return;
  }
  const int wait = panel_handle(PANEL_WAIT);
  InstallPopup(wait);
  if (zelkor_rebuild_file_after_insert_ctrl(section) != 1) {
    HidePanel(wait);
    clear_modes();
    SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
    refuse_edit("您好！此控件后面有内容超过99999字节的控件，无法移动，不能在此控件后插入新控件！");
    return;
  }
  insert_pending = 1;
  SetPanelAttribute(panel, ATTR_DIMMED, 1);
  SetCtrlAttribute(column::controlpan(), column::toggle_insert, ATTR_DIMMED, 1);
  if (dialog_handler) SetCtrlAttribute(column::controlpan(), column::toggle_delete, ATTR_DIMMED, 1);
  saved_next_top = next_block_top;
  next_block_top = section;
  zelkor_refresh_ctrl_list_after_move(column::position_of_section(section) + 1, 1);
  HidePanel(wait);
  SetCtrlAttribute(panel, control, ATTR_DIMMED, 0);
}

// The edit operation the palette (or the pop-up menu) armed, on the clicked block.
void commit_steps(int panel, int control, bool dialog_handler) {
  // A block's button is a toggle by its kind alone: its on state means nothing, and shown pressed
  // the block looked selected or armed.
  SetCtrlVal(panel, control, 0);
  // A step still waiting for its new block points next_block_top into the column; a second one
  // would lose the column's end.
  if (zelkor_edit_step_pending()) return;
  const int section = button_section(panel, control);
  mode_delete_flag = toggle_value(column::toggle_delete);
  if (mode_delete_flag) {
    delete_block(panel, control, section);
    return;
  }
  mode_replace_flag = toggle_value(column::toggle_replace);
  if (mode_replace_flag) {
    replace_block(panel, control, section);
    return;
  }
  mode_insert_flag = toggle_value(column::toggle_insert);
  if (mode_insert_flag) insert_after_block(panel, control, section, dialog_handler);
}

void right_click(int panel, int control, bool dialog_handler) {
  if (zelkor_edit_step_pending()) return;
  int x = 0, y = 0, left = 0, right = 0, keys = 0;
  GetRelativeMouseState(panel, 0, &x, &y, &left, &right, &keys);
  const int menu = NewPopupMenu();
  NewPopupMenuItem(menu, "删除该选定控件", zelkor_ctrl_rightclick_eventcallback,
                   reinterpret_cast<void*>(static_cast<long>(menu_item_delete)));
  NewPopupMenuItem(menu, "在此控件后插入新控件", zelkor_ctrl_rightclick_eventcallback,
                   reinterpret_cast<void*>(static_cast<long>(menu_item_insert)));
  RunPopupMenu(menu, panel, y, x);
  DiscardPopupMenu(menu);
  commit_steps(panel, control, dialog_handler);
}

struct ShownDialog {
  int panel = -1;
  bool fresh = false;  // a copy loaded for this block, to be discarded when no longer shown
};

// Fills the dialog of the block in section from the store; panel -1 when its type has none.
ShownDialog fill_block_dialog(int section_number) {
  const std::string section = column::section_name(section_number);
  const blocks::BlockType* type = column::stored_block_type(column::read_item(project_store, section, "zelkor_control_NO"));
  const BlockDialog* dialog = type ? find_block_dialog(type->number) : nullptr;
  ShownDialog shown;
  if (!dialog) return shown;
  if (type->number == blocks::library_block_type) {
    shown.panel = LoadPanel(0, "brivale.uir", dialog->panel_resource_id);
    shown.fresh = shown.panel >= 0;
    if (shown.fresh) place_for_instance(shown.panel);
  } else {
    shown.panel = panel_handle(dialog->panel_resource_id);
    const std::string comment =
        type->number == 1 ? column::read_item(project_store, blocks::init_config_section, blocks::comment_item)
                          : column::read_item(project_store, section, blocks::comment_item);
    ResetTextBox(shown.panel, comment_box, comment.c_str());
  }
  if (shown.panel < 0) return ShownDialog{};
  if (dialog->fill) dialog->fill(shown.panel, section.c_str());
  return shown;
}

bool has_registered_dialog(int section_number) {
  const blocks::BlockType* type = column::stored_block_type(
      column::read_item(project_store, column::section_name(section_number), "zelkor_control_NO", 200));
  return type && find_block_dialog(type->number);
}

void reopen_dialog(int panel, int control) {
  if (delete_or_insert_armed()) return;
  const int section = button_section(panel, control);
  // A block whose dialog is not there would leave next_block_top inside the column for good.
  if (!has_registered_dialog(section)) return;
  zelkor_user_interface_process(1);
  current_block_button_id = control;
  editing_existing_block = 1;
  saved_next_top = next_block_top;
  next_block_top = section;
  const ShownDialog dialog = fill_block_dialog(section);
  if (dialog.panel >= 0)
    InstallPopup(dialog.panel);
  else
    zelkor_edit_finish();  // no dialog came up to end the edit
  zelkor_user_interface_process(0);
}

void show_parameter_picture(int panel, int control) {
  if (!pic_panel_shown || control == last_focused_block) return;
  last_focused_block = control;
  if (editing_existing_block == 1) return;
  if (delete_or_insert_armed()) return;
  zelkor_user_interface_process(1);
  current_block_button_id = control;
  const ShownDialog dialog = fill_block_dialog(button_section(panel, control));
  if (dialog.panel >= 0) {
    int height = 0, width = 0, bitmap = 0;
    GetPanelAttribute(dialog.panel, ATTR_PANEL_HEIGHT, &height);
    GetPanelAttribute(dialog.panel, ATTR_PANEL_WIDTH, &width);
    if (GetScaledPanelDisplayBitmap(dialog.panel, VAL_VISIBLE_AREA, 0, 0, height, width, &bitmap) >= 0) {
      SetCtrlBitmap(panel_handle(PANEL_PIC), PICTURE, 0, bitmap);
      DiscardBitmap(bitmap);
    }
  }
  zelkor_user_interface_process(0);
  if (dialog.fresh) DiscardPanel(dialog.panel);
}

}  // namespace

void zelkor_clear_parameter_picture() {
  SetCtrlBitmap(panel_handle(PANEL_PIC), PICTURE, 0, 0);
  last_focused_block = 0;
}

void zelkor_redraw_parameter_picture() {
  const int block = last_focused_block;
  if (block == 0) return;
  zelkor_clear_parameter_picture();
  int top = 0;
  // A block deleted since has nothing to show.
  if (GetCtrlAttribute(column::fronpan(), block, ATTR_TOP, &top) >= 0) show_parameter_picture(column::fronpan(), block);
}

void zelkor_ctrl_rightclick_eventcallback(int menuBar, int menuItem, void* callbackData, int panel) {
  const long item = reinterpret_cast<long>(callbackData);
  if (item == menu_item_delete) {
    set_toggle(column::toggle_insert, 0);
    set_toggle(column::toggle_delete, 1);
  } else if (item == menu_item_insert) {
    set_toggle(column::toggle_delete, 0);
    set_toggle(column::toggle_insert, 1);
  }
}

int zelkor_system_init_installevent_function_2(int panel, int control, int event, void* callbackData,
                                               int eventData1, int eventData2) {
  if (event == EVENT_RIGHT_CLICK)
    right_click(panel, control, false);
  else if (event == EVENT_COMMIT)
    commit_steps(panel, control, false);
  return 0;
}

int zelkor_system_init_installevent_function(int panel, int control, int event, void* callbackData,
                                             int eventData1, int eventData2) {
  switch (event) {
    case EVENT_COMMIT: commit_steps(panel, control, true); break;
    case EVENT_RIGHT_CLICK: right_click(panel, control, true); break;
    case EVENT_LEFT_DOUBLE_CLICK: reopen_dialog(panel, control); break;
    case EVENT_GOT_FOCUS: show_parameter_picture(panel, control); break;
    case EVENT_MOUSE_MOVE:
      if (!delete_or_insert_armed()) SetActiveCtrl(panel, control);
      break;
    default: break;
  }
  return 0;
}

RT_CALLBACK(zelkor_system_init_installevent_function);
RT_CALLBACK(zelkor_system_init_installevent_function_2);

#include "program_list.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "column_links.h"
#include "column_store.h"
#include "column_text.h"
#include "runtime.h"
#include "shell/pairing/pairing.h"
#include "shell/paste/paste.h"

namespace {

const char export_title[] = "导出文件提示";

std::vector<int>& comment_labels() {
  static std::vector<int> ids;
  return ids;
}

int list_panel() { return column::fronpan(); }

int list_line_count() {
  int count = 0;
  GetNumListItems(list_panel(), LISTBOX_CTRLS, &count);
  return count;
}

std::string file_name_of(const char* path) {
  std::vector<char> name(std::string(path).size() + 1, '\0');
  SplitPath(path, nullptr, nullptr, name.data());
  return name.data();
}

// Library files are read once per refresh, however many of their blocks the program holds.
class LibraryNames {
 public:
  const std::string& name(const std::string& path, const std::string& section) {
    auto key = path + '\n' + section;
    auto found = names_.find(key);
    if (found == names_.end()) found = names_.emplace(key, column::read_library_block(path, section).name).first;
    return found->second;
  }

 private:
  std::map<std::string, std::string> names_;
};

std::string block_label(IniText store, int position, LibraryNames& library) {
  const std::string section = column::section_name(column::block_section(position));
  column::ListBlock block;
  block.cn_name = column::read_item(store, section, "zelkor_ctrl_cn_name", 200);
  block.no = column::read_item(store, section, "zelkor_control_NO", 200);
  block.parameter_2 = column::read_item(store, section, "zelkor_parameter_2");
  if (block.no == "100")
    block.library_name = library.name(column::read_item(store, section, "zelkor_parameter_1"), block.parameter_2);
  return column::list_line_label(block);
}

void discard_comment_labels() {
  const int panel = list_panel();
  for (int id : comment_labels())
    if (id != 0) DiscardCtrl(panel, id);
  comment_labels().clear();
}

void show_comment_labels() {
  discard_comment_labels();
  const int panel = list_panel();
  const int lines = list_line_count();
  for (int i = 0; i < lines; ++i) {
    int checked = 0;
    IsListItemChecked(panel, LISTBOX_CTRLS, i, &checked);
    if (!checked) continue;
    const int section = column::block_section(i);
    const std::string comment = column::read_item(project_store, column::section_name(section), blocks::comment_item);
    const int button = column::stored_control_id(project_store, section);
    int top = 0, left = 0, height = 0, width = 0;
    // A block without a button (its type unknown) gets no label.
    if (button == 0 || GetCtrlBoundingRect(panel, button, &top, &left, &height, &width) < 0) continue;
    const int label = NewCtrl(panel, CTRL_TEXT_MSG, "", column::block_top(i), left + width + 10);
    if (label < 0) continue;
    SetCtrlAttribute(panel, label, ATTR_TEXT_BGCOLOR, 0xFFFFFF);
    SetCtrlVal(panel, label, comment.c_str());
    comment_labels().push_back(label);
  }
}

void check_all_lines(int checked) {
  const int panel = list_panel();
  const int lines = list_line_count();
  for (int i = 0; i < lines; ++i) CheckListItem(panel, LISTBOX_CTRLS, i, checked);
  show_comment_labels();
}

void move_control_to(int panel, int control, std::initializer_list<int> tops) {
  for (int top : tops) SetCtrlAttribute(panel, control, ATTR_TOP, top);
}

void scroll_to_line(int panel, int line) {
  if (line < 0) return;
  const int offset = column::block_step * line;
  SetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, offset);
  int shown_offset = 0, height = 0;
  GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &shown_offset);
  GetPanelAttribute(panel, ATTR_PANEL_HEIGHT, &height);
  const int b = shown_offset + height - 100;
  move_control_to(panel, WEBBROWSER_AD, {b, b + 1, b - 1});
  move_control_to(panel, LISTBOX_CTRLS, {b - 314, b - 313, b - 315});
  move_control_to(panel, BTN_EXPALINATION, {b - 314, b - 313, b - 315});
  move_control_to(panel, BTN_DECORATION, {b + 250, b + 249, b + 251});
  SetActiveCtrl(panel, BTN_EXPALINATION);
  SetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, offset + 1);
  SetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, offset > 0 ? offset - 1 : 0);
}

void list_menu(int panel) {
  int x = 0, y = 0, left = 0, right = 0, keys = 0;
  GetRelativeMouseState(panel, 0, &x, &y, &left, &right, &keys);
  const int menu = NewPopupMenu();
  const struct {
    const char* label;
    MenuCallbackPtr command;
  } items[] = {
      {"导出程序框架", zelkor_list_rightclick_eventcallback},
      {"导出程序注释", zelkor_list_export_explaination_eventcallback},
      {"复制已选定控件", zelkor_copy_ctrls_callback},
      {"在此选定控件后粘贴控件", Zelkor_Paste_Ctrl_callback},
      {"进入语法结构配对状态", zelkor_list_rightclick_enter_ctrl_paring_eventcallback},
      {"退出语法结构配对状态", zelkor_list_rightclick_exit_ctrl_paring_eventcallback},
      {"检查本程序语法结构配对状态", zelkor_list_rightclick_check_programme_ctrl_paring_eventcallback},
      {"全选控件", Zelkor_Check_all_Ctrls_eventcallback},
      {"退出全选", Zelkor_Exit_Check_all_Ctrls_eventcallback},
  };
  for (const auto& item : items) NewPopupMenuItem(menu, item.label, item.command, nullptr);
  RunPopupMenu(menu, panel, y, x);
  DiscardPopupMenu(menu);
}

// Replaced in one step through a temporary of the store's own naming, so no user file named
// like the target plus a suffix is overwritten.
bool write_text_file(const std::string& path, const std::string& text) {
  const std::string bytes = text + "\n";
  return Ini_ReplaceFile(path.c_str(), bytes.data(), static_cast<long>(bytes.size())) == 0;
}

// Asks for the file and writes the text built from the list lines; then shows it.
void export_list(std::string (*build)(const std::vector<std::string>&), bool comments) {
  char path[MAX_PATHNAME_LEN] = "";
  const int chosen = select_file("zelkor.txt", "*.txt", "Save file", VAL_SAVE_BUTTON, 0, 0, path);
  if (chosen == VAL_NO_FILE_SELECTED || path[0] == '\0') return;
  if (chosen == VAL_EXISTING_FILE_SELECTED && !replace_confirmed(path, export_title)) return;
  std::vector<std::string> lines;
  const int panel = list_panel();
  const int count = list_line_count();
  lines.reserve(count);
  for (int i = 0; i < count; ++i) {
    if (comments) {
      lines.push_back(column::read_item(project_store, column::section_name(column::block_section(i)),
                                        blocks::comment_item));
    } else {
      std::vector<char> label(column::list_label_limit + 1, '\0');
      GetLabelFromIndex(panel, LISTBOX_CTRLS, i, label.data(), label.size());
      lines.push_back(label.data());
    }
  }
  if (!write_text_file(path, build(lines))) {
    MessageBoxA(nullptr, "您好！文件写入失败，请检查文件路径是否可以写入！", export_title, MB_OK | MB_ICONWARNING);
    return;
  }
  OpenAsDocument(path);
}

}  // namespace

namespace {

// What every refresh does first: the list's events come from whichever program panel is loaded
// now, and the title names the project.
void start_refresh(int panel) {
  InstallCtrlCallback(panel, LISTBOX_CTRLS, zelkor_list_ctrls_doubleclick_callback, nullptr);
  const std::string title = file_name_of(project_path) + "--brivale图形化单片机编程系统";
  SetPanelAttribute(panel, ATTR_TITLE, title.c_str());
}

void insert_line(int panel, int position, LibraryNames& library) {
  InsertListItem(panel, LISTBOX_CTRLS, position, block_label(project_store, position, library).c_str(), position);
}

// Ends a refresh that kept lines: as many lines as blocks, the missing ones read from the store,
// and the list left as a full refresh leaves it.
void finish_partial_refresh(int panel, LibraryNames& library) {
  const int count = column::strict_block_count(project_store);
  const int lines = list_line_count();
  if (lines > count) DeleteListItem(panel, LISTBOX_CTRLS, count, lines - count);
  for (int i = lines; i < count; ++i) insert_line(panel, i, library);
  RewindListCtrl(panel, LISTBOX_CTRLS);
}

}  // namespace

void zelkor_refresh_ctrl_list(void) {
  const int panel = list_panel();
  start_refresh(panel);
  const int count = column::strict_block_count(project_store);
  ClearListCtrl(panel, LISTBOX_CTRLS);
  LibraryNames library;
  for (int i = 0; i < count; ++i) insert_line(panel, i, library);
}

void zelkor_refresh_ctrl_list_after_move(int from, int shift) {
  const int panel = list_panel();
  start_refresh(panel);
  LibraryNames library;
  const int lines = list_line_count();
  if (from >= 0 && from < lines && shift < 0) DeleteListItem(panel, LISTBOX_CTRLS, from, -shift);
  if (from >= 0 && from <= lines)
    for (int k = 0; k < shift; ++k) insert_line(panel, from + k, library);
  finish_partial_refresh(panel, library);
}

void zelkor_refresh_ctrl_list_line(int position) {
  const int panel = list_panel();
  start_refresh(panel);
  LibraryNames library;
  if (position >= 0 && position < list_line_count()) {
    DeleteListItem(panel, LISTBOX_CTRLS, position, 1);
    if (position < column::strict_block_count(project_store)) insert_line(panel, position, library);
  }
  finish_partial_refresh(panel, library);
}

void zelkor_forget_comment_labels(void) { comment_labels().clear(); }

int comment_label_count(void) { return static_cast<int>(comment_labels().size()); }

int comment_label_id(int k) {
  return k >= 0 && k < comment_label_count() ? comment_labels()[k] : 0;
}

int zelkor_list_ctrls_doubleclick_callback(int panel, int control, int event, void* callbackData,
                                           int eventData1, int eventData2) {
  switch (event) {
    case EVENT_LEFT_DOUBLE_CLICK: {
      int line = -1;
      if (GetCtrlIndex(panel, control, &line) >= 0) scroll_to_line(panel, line);
      break;
    }
    case EVENT_RIGHT_CLICK: list_menu(panel); break;
    case EVENT_MARK_STATE_CHANGE: show_comment_labels(); break;
    case EVENT_COMMIT:
      if (pairing_mode == 1) Zelkor_ListBox_Left_CLick_Paring_CallBack();
      break;
    default: break;
  }
  return 0;
}

void zelkor_list_rightclick_eventcallback(int menuBar, int menuItem, void* callbackData, int panel) {
  export_list(column::export_frame_text, false);
}

void zelkor_list_export_explaination_eventcallback(int menuBar, int menuItem, void* callbackData, int panel) {
  export_list(column::export_comments_text, true);
}

void Zelkor_Check_all_Ctrls_eventcallback(int menuBar, int menuItem, void* callbackData, int panel) {
  check_all_lines(1);
}

void Zelkor_Exit_Check_all_Ctrls_eventcallback(int menuBar, int menuItem, void* callbackData, int panel) {
  check_all_lines(0);
}

RT_CALLBACK(zelkor_list_ctrls_doubleclick_callback);
RT_CALLBACK(zelkor_list_rightclick_eventcallback);
RT_CALLBACK(zelkor_list_export_explaination_eventcallback);
RT_CALLBACK(Zelkor_Check_all_Ctrls_eventcallback);
RT_CALLBACK(Zelkor_Exit_Check_all_Ctrls_eventcallback);

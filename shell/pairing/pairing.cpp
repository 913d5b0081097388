#include "pairing.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "brivale_uir.h"
#include "ini_access.h"
#include "pairing_rules.h"
#include "project_file.h"
#include "runtime.h"
#include "shell/panels.h"
#include "shell/paste/ticked_lines.h"
#include "shell/files/project_files.h"

int pairing_mode = 0;
IniText pairing_store = nullptr;

namespace {

const char pairing_section[] = "Zelkor_Structure_Paring";
const char pairing_count_item[] = "Zelkor_Current_Paring_Numbers";
const char pairing_item_prefix[] = "Zelkor_Current_Paring_";
// Labels hold at most 499 bytes.
constexpr int label_size = 500;

int table_panel() { return panel_handle(PANEL_PAR); }
int list_panel() { return panel_handle(FRONPAN); }

std::string numbered_item(long long k) { return pairing_item_prefix + std::to_string(k); }

std::string read_pairing_item(const std::string &item) {
  char value[label_size] = "";
  int found = 0;
  Zelkor_read_file_Ini(pairing_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", pairing_section,
                       item.c_str(), &found, value, sizeof value);
  return found == 1 ? value : "";
}

void put_pairing_item(const std::string &item, const std::string &value) {
  Zelkor_key_Ini(pairing_store, ini_shift_0, ini_shift_1, "", &ini_write_status, pairing_section, item.c_str(),
                 value.c_str());
}

std::string pairing_path() {
  char path[MAX_PATHNAME_LEN];
  program_dir_path("paring.dat", path, sizeof path);
  return path;
}

void reread_pairing_file() {
  if (pairing_store) Ini_Dispose(pairing_store);
  pairing_store = Ini_New(1);
  Ini_ReadFromFile(pairing_store, pairing_path().c_str());
}

// The file's count: 0 when missing or no number; nullopt when it is a number outside
// 0..ZELKOR_MAX_COUNT, which only a damaged file holds.
std::optional<int> stored_item_count() {
  int count = 0;
  if (!zelkor_strict_decimal(read_pairing_item(pairing_count_item).c_str(), &count)) return 0;
  if (count < 0 || count > ZELKOR_MAX_COUNT) return std::nullopt;
  return count;
}

// The file's own count, but never more than the labels its section holds (all items but the
// count): a count beyond them would only add empty rows.
int usable_item_count(int stored) {
  std::string section = pairing_section;
  for (char &c : section) c = static_cast<char>(static_cast<unsigned char>(c) + ini_shift_1);
  const int labels = Ini_NumberOfItems(pairing_store, section.c_str()) - 1;
  return std::min(stored, std::max(labels, 0));
}

void append_row(const std::string &start, const std::string &end) {
  const int panel = table_panel();
  InsertTableRows(panel, PANEL_PAR_TABLE, -1, 1);
  int rows = 0;
  GetNumTableRows(panel, PANEL_PAR_TABLE, &rows);
  SetTableCellVal(panel, PANEL_PAR_TABLE, rows, 1, start.c_str());
  SetTableCellVal(panel, PANEL_PAR_TABLE, rows, 2, end.c_str());
}

std::vector<pairing::Pair> table_pairs() {
  const int panel = table_panel();
  int rows = 0;
  GetNumTableRows(panel, PANEL_PAR_TABLE, &rows);
  std::vector<pairing::Pair> pairs(std::max(rows, 0));
  for (int row = 1; row <= rows; ++row) {
    char start[label_size] = "", end[label_size] = "";
    GetTableCellVal(panel, PANEL_PAR_TABLE, row, 1, start, sizeof start);
    GetTableCellVal(panel, PANEL_PAR_TABLE, row, 2, end, sizeof end);
    pairs[row - 1] = {start, end};
  }
  return pairs;
}

std::vector<std::string> line_labels() {
  const int panel = list_panel();
  std::vector<std::string> labels(program_list_line_count());
  for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
    char label[label_size] = "";
    GetLabelFromIndex(panel, LISTBOX_CTRLS, i, label, sizeof label);
    labels[i] = label;
  }
  return labels;
}

// Only this file sets markers; remembering them keeps the check from clearing every line once per
// line of a long program.
std::vector<int> &marked_lines() {
  static std::vector<int> lines;
  return lines;
}

void clear_markers() {
  const int panel = list_panel();
  for (int line : marked_lines()) SetListItemImage(panel, LISTBOX_CTRLS, line, VAL_NO_IMAGE);
  marked_lines().clear();
}

void mark_line(int line) {
  SetListItemImage(list_panel(), LISTBOX_CTRLS, line, VAL_MARKER);
  marked_lines().push_back(line);
}

// Marks the end of the structure that line opens; false when the program ends first.
bool mark_matching_end(const std::vector<std::string> &labels, int line, const std::string &end_label) {
  const auto end = pairing::matching_end(labels, line, end_label);
  if (end) mark_line(*end);
  return end.has_value();
}

}  // namespace

void Zelkor_Refresh_Structure_Panel_Parameters() {
  DeleteTableRows(table_panel(), PANEL_PAR_TABLE, 1, -1);
  reread_pairing_file();
  const std::optional<int> count = stored_item_count();
  if (!count) {
    zelkor_report_corrupt_file(pairing_path().c_str());
    return;
  }
  const auto pairs = pairing::pairs_from_items(usable_item_count(*count),
                                               [](int k) { return read_pairing_item(numbered_item(k)); });
  for (const pairing::Pair &pair : pairs) append_row(pair.start, pair.end);
}

void Zelkor_Programme_Struct_Edit_callback(int, int, void *, int) {
  Zelkor_Refresh_Structure_Panel_Parameters();
  InstallPopup(table_panel());
}

int Zelkor_Add_Structure_Ok_Callback(int panel, int, int event, void *, int, int) {
  if (event != EVENT_COMMIT) return 0;
  char start[label_size] = "", end[label_size] = "";
  GetCtrlVal(panel, PANEL_PAR_STRING_START, start);
  GetCtrlVal(panel, PANEL_PAR_STRING_END, end);
  // Checked before the row appears: a label the store refuses would leave a row without its pair.
  for (const char *label : {start, end}) {
    if (!Zelkor_key_fits_Ini(ini_shift_1, pairing_section, pairing_count_item, label)) {
      MessageBoxA(nullptr, "您好！结构名称中含有无法保存的控制字符，请删除后再添加！", "语法配对提示信息",
                  MB_OK | MB_ICONWARNING);
      return 0;
    }
  }
  append_row(start, end);
  // The pair lives in memory until the next refresh; the file is never written.
  reread_pairing_file();
  const std::optional<int> stored = stored_item_count();
  if (!stored) return 0;  // a damaged file, told when the table was read
  const long long count = *stored;
  put_pairing_item(numbered_item(count + 1), start);
  put_pairing_item(numbered_item(count + 2), end);
  put_pairing_item(pairing_count_item, std::to_string(count + 2));
  return 0;
}

int Zelkor_Add_Structure_Cancle_Callback(int panel, int, int event, void *, int, int) {
  if (event == EVENT_COMMIT) HidePanel(panel);
  return 0;
}

void zelkor_list_rightclick_enter_ctrl_paring_eventcallback(int, int, void *, int) { pairing_mode = 1; }

void zelkor_list_rightclick_exit_ctrl_paring_eventcallback(int, int, void *, int) { pairing_mode = 0; }

void Zelkor_ListBox_Left_CLick_Paring_CallBack(void) {
  const int panel = list_panel();
  const std::vector<int> ticked = ticked_program_list_lines();
  if (ticked.size() != 1) {
    for (int line : ticked) CheckListItem(panel, LISTBOX_CTRLS, line, 0);
    return;
  }
  const int line = ticked.front();
  clear_markers();
  mark_line(line);
  const std::vector<std::string> labels = line_labels();
  const auto end_label = pairing::end_label_of(table_pairs(), labels[line]);
  if (!end_label) return;
  mark_matching_end(labels, line, *end_label);
  CheckListItem(panel, LISTBOX_CTRLS, line, 0);
}

void zelkor_list_rightclick_check_programme_ctrl_paring_eventcallback(int, int, void *, int) {
  const std::vector<std::string> labels = line_labels();
  const std::vector<pairing::Pair> table = table_pairs();
  int errors = 0;
  for (int line = 0; line < static_cast<int>(labels.size()); ++line) {
    clear_markers();
    mark_line(line);
    const auto end_label = pairing::end_label_of(table, labels[line]);
    if (!end_label || mark_matching_end(labels, line, *end_label)) continue;
    const std::string text = "您好！" + labels[line] + "-配对有错误，请注意检查！";
    MessageBoxA(nullptr, text.c_str(), "语法配对提示信息", MB_OK | MB_ICONWARNING);
    ++errors;
  }
  if (errors == 0)
    MessageBoxA(nullptr, "恭喜，所有配对成功！没有发现语法配对错误！", "语法配对成功提示信息", MB_OK | MB_ICONWARNING);
  clear_markers();
}

RT_CALLBACK(Zelkor_Programme_Struct_Edit_callback);
RT_CALLBACK(Zelkor_Add_Structure_Ok_Callback);
RT_CALLBACK(Zelkor_Add_Structure_Cancle_Callback);
RT_CALLBACK(zelkor_list_rightclick_enter_ctrl_paring_eventcallback);
RT_CALLBACK(zelkor_list_rightclick_exit_ctrl_paring_eventcallback);
RT_CALLBACK(zelkor_list_rightclick_check_programme_ctrl_paring_eventcallback);

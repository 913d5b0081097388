#include "library/panel/library_panel.h"

#include <cstring>
#include <vector>

#include "brivale_uir.h"
#include "codegen/file_paths.h"
#include "fs_name.h"
#include "ini_access.h"
#include "project_file.h"
#include "library/files/library_file.h"
#include "pathsplit.h"
#include "runtime.h"
#include "shell/panels.h"
#include "vlxlib.h"

// One byte per button, as the listing has always kept them; the int list beside it tells every
// button apart, however many there are.
unsigned char userlib_button_ids[userlib_button_ids_size];

namespace library_panel {

std::string listed_library_relative_path;
std::string listed_library_path;
std::string library_block_path;
std::string listed_library_help_path;

namespace {

constexpr int button_size = 37;
constexpr int palette_library_button = BTN_USER_LIB;

// Control id of the button at each position of the current listing (0: none).
std::vector<int> listed_ids;

void forget_listing() {
  std::memset(userlib_button_ids, 0, sizeof userlib_button_ids);
  listed_ids.clear();
}

void remember(int position, int control) {
  if (position < userlib_button_ids_size) userlib_button_ids[position] = static_cast<unsigned char>(control);
  if (static_cast<int>(listed_ids.size()) <= position) listed_ids.resize(position + 1, 0);
  listed_ids[position] = control;
}

std::string program_dir() {
  char directory[MAX_PATHNAME_LEN] = "";
  GetProjectDir(directory);
  return directory;
}

void lock_listing(bool locked) {
  SetCtrlAttribute(panel_handle(CONTROLPAN), palette_library_button, ATTR_DIMMED, locked ? 1 : 0);
  SetCtrlAttribute(panel_handle(FUNC_PAN), FUNC_PAN_BTN_UP_BACK, ATTR_DIMMED, locked ? 1 : 0);
}

// The panel loaded anew, so nothing of the previous listing stays on it.
int fresh_panel() {
  DiscardPanel(panel_handle(FUNC_PAN));
  const int panel = LoadPanel(0, "brivale.uir", FUNC_PAN);
  set_panel_handle(FUNC_PAN, panel);
  if (panel >= 0) place_for_instance(panel);
  return panel;
}

// Icons are found relative to the current directory, as the program has always shown them here.
// The name is what a button without its icon shows, as a block of the program column does.
void add_button(int panel, int position, int n, const std::string& icon, const std::string& name,
                const std::string& tips, CtrlCallbackPtr callback, bool dimmed) {
  const GridPosition at = grid_position(n);
  const int id = NewCtrl(panel, CTRL_PICTURE_BUTTON, name.c_str(), at.top, at.left);
  if (id < 0) return;
  InstallCtrlCallback(panel, id, callback, nullptr);
  if (dimmed) SetCtrlAttribute(panel, id, ATTR_DIMMED, 1);
  remember(position, id);
  SetCtrlToolTipAttribute(panel, id, CTRL_TOOLTIP_ATTR_TEXT, button_tooltip(name, tips).c_str());
  SetCtrlAttribute(panel, id, ATTR_HEIGHT, button_size);
  SetCtrlAttribute(panel, id, ATTR_WIDTH, button_size);
  SetCtrlAttribute(panel, id, ATTR_IMAGE_FILE, library::icon_path("", icon).value_or("").c_str());
}

library::LibraryStore read_library(const std::string& directory, const std::string& entry) {
  library::LibraryStore store;
  if (const auto path = library::library_path(directory, entry)) store.read(*path);
  return store;
}

void show_library_list() {
  lock_listing(true);
  forget_listing();
  const std::string directory = program_dir();
  const std::string userlib = directory + "/" + library::userlib_folder + "/";
  const std::string index = directory + "/" + library::index_file_name;
  Zelkor_list_directory(ini_shift_0, ini_shift_1, userlib.c_str(), index.c_str());
  // A library file whose name GBK cannot hold is never listed: the user is told why.
  std::vector<std::string> refused;
  library::find_library_files(userlib, &refused);
  if (!refused.empty())
    MessageBoxA(nullptr, fsname::refusal_fs(refused.front()).c_str(), "brivale-用户库提示", MB_OK | MB_ICONWARNING);

  const int panel = fresh_panel();
  if (panel < 0) {
    lock_listing(false);
    return;
  }
  SetCtrlAttribute(panel, FUNC_PAN_BTN_UP_BACK, ATTR_DIMMED, 1);
  const std::vector<std::string> entries = library::read_index(library::index_path(directory));
  for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
    const library::LibraryHeader header = library::read_header(read_library(directory, entries[i]));
    add_button(panel, i, i, header.icon, shown_library_name(header.name, entries[i]), header.tips,
               zelkor_userlib_installevent_function_with_panel_popup, false);
  }
  lock_listing(false);
  DisplayPanel(panel);
}

void show_block_list(int control) {
  lock_listing(true);
  const int i = listed_position(control);
  const std::string directory = program_dir();
  const std::vector<std::string> entries = library::read_index(library::index_path(directory));
  // The index may have changed under the listing; an entry it no longer has lists nothing.
  listed_library_relative_path = i >= 0 && i < static_cast<int>(entries.size()) ? entries[i] : std::string();
  listed_library_path = directory + "/" + library::userlib_folder + listed_library_relative_path;
  library_block_path = listed_library_path;
  const library::LibraryStore store = read_library(directory, listed_library_relative_path);
  const library::LibraryHeader header = library::read_header(store);

  const int panel = fresh_panel();
  listed_library_help_path = header.help_path;
  if (panel < 0) {
    lock_listing(false);
    return;
  }
  if (header.damaged) {
    // Its count would have the listing make buttons without end.
    zelkor_report_corrupt_file(codegen::paths::forward_slashes(listed_library_path).c_str());
    lock_listing(false);
    return;
  }
  const std::string name = shown_library_name(header.name, listed_library_relative_path);
  SetCtrlVal(panel, FUNC_PAN_TEXTMSG_USRLIB_NAME, name.c_str());
  SetCtrlToolTipAttribute(panel, FUNC_PAN_TEXTMSG_USRLIB_NAME, CTRL_TOOLTIP_ATTR_TEXT, name.c_str());
  forget_listing();
  for (int j = 1; j <= header.count; ++j) {
    const library::BlockDescription block = library::read_block(store, j);
    add_button(panel, j, j - 1, block.icon, block.name, block.tips, zelkor_userlib_new_ctrl_callback, block.disabled);
  }
  DisplayPanel(panel);
  lock_listing(false);
}

}  // namespace

int listed_position(int control) {
  for (std::size_t k = 0; k < listed_ids.size(); ++k)
    if (listed_ids[k] == control && control != 0) return static_cast<int>(k);
  return -1;
}

GridPosition grid_position(int n) { return {50 + 45 * (n / 3), 20 + 45 * (n % 3)}; }

namespace {

// A library or block made in the editor and never named or described keeps the "0" it was made with.
bool unset(const std::string& text) { return text.empty() || text == "0"; }

}  // namespace

std::string shown_library_name(const std::string& name, const std::string& entry) {
  if (!unset(name)) return name;
  std::vector<char> file(entry.size() + 1, '\0');
  Pathsplit(entry.c_str(), nullptr, nullptr, file.data(), 0, 0, static_cast<long>(file.size()));
  std::string shown = file.data();
  const std::string extension = library::library_extension;
  if (shown.size() > extension.size() && shown.compare(shown.size() - extension.size(), extension.size(), extension) == 0)
    shown.resize(shown.size() - extension.size());
  return shown;
}

std::string button_tooltip(const std::string& name, const std::string& tips) { return unset(tips) ? name : tips; }

}  // namespace library_panel

int zelkor_search_element(const char* bytes, char value, int length) {
  for (int k = 0; k < length; ++k)
    if (static_cast<signed char>(bytes[k]) == static_cast<signed char>(value)) return k;
  return -1;
}

int zelkor_user_lib_callback(int, int, int event, void*, int, int) {
  if (event == EVENT_COMMIT) library_panel::show_library_list();
  return 0;
}

int zelkor_userlib_installevent_function_with_panel_popup(int, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT || event == EVENT_LEFT_DOUBLE_CLICK) library_panel::show_block_list(control);
  return 0;
}

int zelkor_func_panel_callback(int panel, int event, void*, int, int) {
  if (event == EVENT_CLOSE) DiscardPanel(panel);
  return 0;
}

int zelkor_popup_helpfile_current_userlib_callback(int, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT || library_panel::listed_library_help_path.empty()) return 0;
  // Only a document below the program directory, in the form the editor stores, and only ever
  // opened as one: a library package could hold a program or a link to one under that name.
  const std::string& stored = library_panel::listed_library_help_path;
  const auto path = library::help_document_file(library_panel::program_dir(), stored);
  std::string refused;
  if (!path)
    refused = "您好！用户库的帮助文档“" + stored + "”不存在或不在brivale程序目录下，无法打开！";
  else if (OpenAsDocument(path->c_str()) <= 32)
    refused = "您好！无法打开用户库的帮助文档" + *path + "，请确认系统中安装了能打开此文档的程序！";
  if (!refused.empty()) MessageBoxA(nullptr, refused.c_str(), "brivale-用户库提示", MB_OK | MB_ICONWARNING);
  return 0;
}

RT_CALLBACK(zelkor_user_lib_callback);
RT_CALLBACK(zelkor_func_panel_callback);
RT_CALLBACK(zelkor_popup_helpfile_current_userlib_callback);

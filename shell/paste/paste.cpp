#include "paste.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "block_clipboard.h"
#include "pasted_names.h"
#include "blocks/edit_modes.h"
#include "brivale_uir.h"
#include "ini_access.h"
#include "project_file.h"
#include "runtime.h"
#include "shell/busy.h"
#include "shell/column/block_column.h"
#include "shell/column/column_store.h"
#include "shell/column/column_text.h"
#include "shell/column/program_list.h"
#include "shell/panels.h"
#include "shell/startup.h"
#include "ticked_lines.h"
#include "shell/files/project_files.h"

namespace {

const char no_project_title[] = "程序文件未打开或未建立提示！";
const char paste_title[] = "粘贴提示信息";
const char copy_title[] = "复制提示信息";

void warn(const char *text, const char *title) { MessageBoxA(nullptr, text, title, MB_OK | MB_ICONWARNING); }

std::string clipboard_path() {
  char path[MAX_PATHNAME_LEN];
  program_dir_path(paste::clipboard_file_name, path, sizeof path);
  return path;
}

// The section of the block at a list position.
std::string block_section(int position) { return std::to_string(zelkor_block_section(position)); }

// The project as it is in memory goes to its file (without the version mark), so that the blocks
// named by a copy are the ones the file holds. 1 written; 0 failed (told); -1 the user chose to
// leave a file changed elsewhere alone.
int write_project() {
  const int written = write_project_file();
  if (written == 0) report_save_failure();
  return written;
}

// The source project as its file holds it now, read once: every block comes from the same state of
// the file, and no copy of it is left beside it. The project just written to its own file is that
// file's contents already (the store writes nothing it cannot read back whole), so a paste from it
// takes the store itself instead of reading the whole file again.
class SourceProject {
 public:
  explicit SourceProject(const std::string &path) {
    if (path == project_path) {
      store_ = project_store;
      readable_ = store_ != nullptr;
      return;
    }
    store_ = own_ = Ini_New(1);
    const int read = own_ ? zelkor_read_format_file(own_, path.c_str()) : INI_ERR_NO_MEMORY;
    readable_ = read >= 0;
    too_large_ = read == INI_ERR_TOO_LARGE;
  }
  ~SourceProject() {
    if (own_) Ini_Dispose(own_);
  }
  SourceProject(const SourceProject &) = delete;
  SourceProject &operator=(const SourceProject &) = delete;

  bool readable() const { return readable_; }
  // Larger than any file of the format: damaged, and not read.
  bool too_large() const { return too_large_; }
  IniText store() const { return store_; }

 private:
  IniText store_ = nullptr;
  IniText own_ = nullptr;
  bool readable_ = false;
  bool too_large_ = false;
};

std::optional<paste::CopiedBlocks> read_clipboard() {
  IniText store = Ini_New(1);
  const bool read = Ini_ReadFromFile(store, clipboard_path().c_str()) >= 0;
  bool damaged = false;
  auto blocks = read ? paste::read_copied_blocks(store, &damaged) : std::nullopt;
  Ini_Dispose(store);
  if (damaged)
    zelkor_report_corrupt_file(clipboard_path().c_str());
  else if (!blocks)
    warn("您好！没有可以粘贴的控件，请先选定控件并复制后再粘贴！", paste_title);
  return blocks;
}

// Moves the blocks after position `after` (of `lines`) `count` slots down, the last first, in one
// step of the store; the sections of the first `count` slots after it are then free to take the
// pasted blocks. False (nothing moved) when a block holds a value too long to move.
bool make_room(int after, int lines, int count) {
  if (count == 0 || after + 1 > lines - 1) return true;
  return Zelkor_move_sections_Ini(project_store, ini_shift_1, zelkor_block_section(after + 1),
                                  zelkor_block_section(lines - 1), ZELKOR_BLOCK_SECTION_STEP,
                                  ZELKOR_BLOCK_SECTION_STEP * count) == 0;
}

// Puts each copied block into the free slots after position `after`.
void put_blocks_in(int after, const std::vector<paste::StoredItems> &blocks) {
  for (std::size_t j = 0; j < blocks.size(); ++j) {
    const std::string target = block_section(after + 1 + static_cast<int>(j));
    Zelkor_delete_section_Ini(project_store, ini_shift_0, ini_shift_1, "", target.c_str(), "");
    const std::string shifted = paste::shifted_name(target);
    for (const auto &[item, value] : blocks[j]) Ini_PutString(project_store, shifted.c_str(), item.c_str(), value.c_str());
  }
}

void put_block_count(int count) {
  Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status, "zelkor_ctrl_numbers_section",
                 "zelkor_ctrl_numbers_key", std::to_string(count).c_str());
}

// Everything is checked before the project changes: a paste either adds all the copied blocks or
// leaves the project as it was. Gives the position of the first pasted block.
std::optional<int> paste_after_ticked_block() {
  if (project_path[0] == '\0') {
    warn("您好！请建立或打开一个程序再进行粘贴操作！", no_project_title);
    return std::nullopt;
  }
  const std::vector<int> ticked = ticked_program_list_lines();
  if (ticked.size() != 1) {
    warn("您好！粘贴时只能有一个控件项被选定！请将程序框架里面的项只选一项再进行粘贴！", paste_title);
    return std::nullopt;
  }
  // An armed insert would lay the rebuilt column out flat, and a waiting step keeps its place in
  // the column that the rebuild replaces.
  if (mode_insert_flag != 0 || zelkor_edit_step_pending()) {
    warn("您好！请完成插入或替换操作后再粘贴！", "删除或插入工作未完成提示信息");
    return std::nullopt;
  }
  const int written = write_project();
  // The file was left as another window or program wrote it: nothing is pasted into it.
  if (written < 0) warn("您好！程序文件没有保存，没有粘贴任何控件！", paste_title);
  if (written != 1) return std::nullopt;
  const int lines = program_list_line_count();
  const int after = ticked.front();
  const int count = paste::block_count(project_store);

  const auto copied = read_clipboard();
  if (!copied) return std::nullopt;
  if (copied->positions.size() > static_cast<std::size_t>(paste::max_paste_count)) {
    warn(("您好！一次最多粘贴" + std::to_string(paste::max_paste_count) + "个控件，请重新复制较少的控件后再粘贴！").c_str(),
         paste_title);
    return std::nullopt;
  }
  SourceProject source(copied->source_path);
  if (source.too_large()) {
    zelkor_report_corrupt_file(copied->source_path.c_str());
    return std::nullopt;
  }
  if (!source.readable()) {
    warn("您好！复制控件的源程序文件无法读取，请检查该文件是否存在！", paste_title);
    return std::nullopt;
  }
  if (!paste::source_holds_blocks(source.store(), copied->positions)) {
    warn("您好！复制控件的源程序文件已改变，请重新复制控件后再粘贴！", paste_title);
    return std::nullopt;
  }
  const int added = static_cast<int>(copied->positions.size());
  if (count > paste::max_block_count - added) {
    warn("您好！粘贴后控件总数将超过99999个，无法粘贴！", paste_title);
    return std::nullopt;
  }

  // Taken before room is made: the source may be the project itself.
  const std::vector<paste::StoredItems> blocks = paste::take_copied_blocks(source.store(), copied->positions);
  // The positions name whatever stands there now; only the blocks that were copied are pasted.
  if (copied->check.empty()) {
    warn("您好！复制信息中没有控件内容的校验记录，请重新复制控件后再粘贴！", paste_title);
    return std::nullopt;
  }
  if (paste::blocks_check(blocks) != copied->check) {
    warn("您好！复制控件的源程序文件已改变，请重新复制控件后再粘贴！", paste_title);
    return std::nullopt;
  }
  if (!make_room(after, lines, added)) {
    warn("您好！此控件后面有内容超过99999字节的控件，无法移动，无法粘贴！", paste_title);
    return std::nullopt;
  }
  put_blocks_in(after, blocks);
  put_block_count(count + added);
  give_pasted_blocks_fresh_names(after + 1, added);
  return after + 1;
}

// The whole program panel is loaded afresh and the column and list are built from the store.
void rebuild_program_view() {
  project_reload_flag = 1;
  next_block_top = first_block_top;
  block_left = first_block_left;
  DiscardPanel(panel_handle(FRONPAN));
  const int fronpan = LoadPanel(0, "brivale.uir", FRONPAN);
  set_panel_handle(FRONPAN, fronpan);
  DisplayPanel(fronpan);
  Zelkor_Refresh_FrontPanel();
  std::strcpy(selected_file_path, project_path);
  zelkor_file_open_callback(1, MENUBAR_open, nullptr, fronpan);
  project_reload_flag = 0;
  // Their labels went with the old panel.
  zelkor_forget_comment_labels();
}

// Names the ticked blocks in the clipboard, with the check of what they hold now.
void copy_ticked_blocks() {
  const std::vector<int> ticked = ticked_program_list_lines();
  const std::string check = paste::blocks_check(paste::take_copied_blocks(project_store, ticked));
  if (check.empty()) {
    warn("您好！无法记录复制控件的内容，无法复制！", copy_title);
    return;
  }
  IniText clipboard = Ini_New(1);
  const std::string path = clipboard_path();
  Ini_ReadFromFile(clipboard, path.c_str());
  if (!paste::put_copied_blocks(clipboard, {project_path, ticked, check})) {
    warn("您好！此程序文件的路径中含有无法保存的控制字符，无法复制！", copy_title);
  } else if (Ini_WriteToOwnFile(clipboard, path.c_str()) < 0) {
    warn("您好！复制信息写入失败，请检查安装目录是否可以写入！", copy_title);
  }
  Ini_Dispose(clipboard);
}

}  // namespace

void zelkor_copy_ctrls_callback(int, int, void *, int) {
  if (project_path[0] == '\0') {
    warn("您好！请建立或打开一个程序再进行复制操作！", no_project_title);
    return;
  }
  zelkor_user_interface_process(1);
  const int written = write_project();
  if (written == 1) copy_ticked_blocks();
  // The file was left as another window or program wrote it: the clipboard names none of its blocks.
  if (written < 0) warn("您好！程序文件没有保存，没有复制任何控件！", copy_title);
  zelkor_user_interface_process(0);
}

void Zelkor_Paste_Ctrl_callback(int, int, void *, int) {
  zelkor_user_interface_process(1);
  const std::optional<int> first = paste_after_ticked_block();
  zelkor_user_interface_process(0);
  if (!first) return;
  rebuild_program_view();
  zelkor_show_block_button(column::stored_control_id(project_store, column::block_section(*first)));
}

RT_CALLBACK(zelkor_copy_ctrls_callback);
RT_CALLBACK(Zelkor_Paste_Ctrl_callback);

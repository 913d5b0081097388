#include "column_store.h"

#include <algorithm>
#include <map>
#include <optional>
#include <memory>
#include <vector>


#include "column_text.h"
#include "fs_name.h"
#include "library/files/library_file.h"
#include "ini_access.h"
#include "project_file.h"
#include "runtime.h"

namespace column {

namespace {

std::vector<char>& value_buffer() {
  static std::vector<char> buffer(item_buffer_size);
  return buffer;
}

// A library file as read, and the file it was read from.
struct ReadLibrary {
  std::optional<fsname::FileStamp> file;
  std::unique_ptr<IniStruct, void (*)(IniText)> store{nullptr, Ini_Dispose};
};

// Library files stay read while they are unchanged: opening a program read a library again for
// each of its blocks (a thousand blocks of an 8.7 MB library took 46 s). Null when there is no
// such file.
IniText library_store(const std::string& path) {
  static std::map<std::string, ReadLibrary> libraries;
  const std::optional<fsname::FileStamp> now = fsname::regular_file_stamp(path);
  if (!now) return nullptr;
  // A few libraries serve a program; more than that are let go rather than kept for good.
  if (libraries.size() > 16 && !libraries.count(path)) libraries.clear();
  ReadLibrary& known = libraries[path];
  if (known.store && known.file == now) return known.store.get();
  known.store.reset(Ini_New(1));
  if (!known.store) return nullptr;
  zelkor_read_format_file(known.store.get(), path.c_str());
  known.file = now;
  return known.store.get();
}

}  // namespace

std::string read_item(IniText store, const std::string& section, const char* item, int size) {
  if (!store) return {};
  std::vector<char>& buffer = value_buffer();
  size = std::clamp(size, 1, item_buffer_size);
  int found = 0;
  Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section.c_str(), item,
                       &found, buffer.data(), size);
  return found == 1 ? std::string(buffer.data()) : std::string();
}

bool write_item(IniText store, const std::string& section, const char* item, const std::string& value) {
  return store && Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item,
                                 value.c_str()) >= 0;
}

std::string section_name(int number) { return std::to_string(number); }

int loader_block_count(IniText store) {
  const std::string text = read_item(store, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", 100);
  return std::clamp(zelkor_digit_value(text.c_str(), 0), 0, max_block_count);
}

int strict_block_count(IniText store) {
  const std::string text = read_item(store, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", 100);
  int count = 0;
  if (!zelkor_strict_decimal(text.c_str(), &count) || count < 0) return 0;
  return std::min(count, max_block_count);
}

int stored_control_id(IniText store, int section) {
  int id = 0;
  const std::string text = read_item(store, section_name(section), "zelkor_control_ID", 200);
  return zelkor_strict_decimal(text.c_str(), &id) && id > 0 ? id : 0;
}

// A library that is missing, or named by a reference leading out of the userlib folder, gives an
// empty label, no image and kind 0.
LibraryBlock read_library_block(const std::string& library_relative_path, const std::string& block_section) {
  LibraryBlock block;
  char directory[MAX_PATHNAME_LEN] = "";
  GetProjectDir(directory);
  const auto file = library::library_path(directory, library_relative_path);
  if (!file) return block;
  const IniText library = library_store(*file);
  if (!library) return block;
  block.name = read_item(library, block_section, "zelkor_ctrl_name", 1000);
  block.icon = library::icon_path(directory, read_item(library, block_section, "zelkor_ctrl_ico_path", 1000)).value_or("");
  zelkor_strict_decimal(read_item(library, block_section, "zelkor_ctrl_type", 1000).c_str(), &block.kind);
  return block;
}

}  // namespace column

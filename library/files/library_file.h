// User library files ("*.vlxlib" under the userlib folder) and the library index: item names,
// defaults, readers with their defaults, block moves, and the paths a library may name, kept
// inside the folder each belongs to. No windows.
//
// Texts are GBK as stored. Paths stored in files keep their "\" form until they are opened, as
// GBK paths with "/" (the store and the run-time turn them into the file system's names).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ini.h"

namespace library {

// Library file items.
inline constexpr const char* header_section = "0";
inline constexpr const char* item_count = "zelkor_ctrl_nums";
inline constexpr const char* item_icon = "zelkor_ctrl_ico_path";
inline constexpr const char* item_name = "zelkor_ctrl_name";
inline constexpr const char* item_tips = "zelkor_ctrl_tips";
inline constexpr const char* item_code = "zelkor_ctrl_resource_code";
inline constexpr const char* item_call_form = "zelkor_ctrl_popup_conf_panel";
inline constexpr const char* item_returns = "zelkor_ctrl_func_return_value";
inline constexpr const char* item_argument_count = "zelkor_ctrl_func_param_numbers";
inline constexpr const char* item_function_name = "zelkor_ctrl_func_name";
inline constexpr const char* item_explanation = "zelkor_ctrl_funcexplain";
inline constexpr const char* item_web_address = "zelkor_user_ad_url";
inline constexpr const char* item_design_tool = "zelkor_aided_design_tool_path";
inline constexpr const char* item_kind = "zelkor_ctrl_type";
inline constexpr const char* item_open_source = "zelkor_OpenSourceFlag";
inline constexpr const char* item_disabled = "zelkor_CtrlEnableFlag";
inline constexpr const char* item_help = "zelkor_help_file_path";
inline constexpr const char* password_section = "zelkor_user_identification";
inline constexpr const char* password_item = "zelkor_ctrl_name";

// Index items and the names of the folder and files.
inline constexpr const char* index_file_name = "zelkor_userlib.dat";
inline constexpr const char* index_section = "zelkor_vlxlib_files";
inline constexpr const char* index_count_item = "zelkor_vlxlib_numbers";
inline constexpr const char* index_entry_prefix = "zelkor_vlxlib_file_";
inline constexpr const char* userlib_folder = "userlib";
inline constexpr const char* library_extension = ".vlxlib";

// Kinds of a library block that change the program column.
inline constexpr int kind_routine_start = 2;
inline constexpr int kind_routine_end = 3;
inline constexpr int max_arguments = 255;

// The items every new block section gets, in the order they are written, all "0".
inline constexpr std::array<const char*, 13> block_creation_items = {
    item_icon,         item_name,          item_tips,          item_code,          item_call_form,
    item_returns,      item_argument_count, item_function_name, "zelkor_parameter_1", "zelkor_parameter_2",
    "zelkor_parameter_3", "zelkor_parameter_4", "zelkor_parameter_5"};

// One library file (or the index) in memory, sorting on, read and written through the access
// layer with the ordinary shift (the password entry with its own). Move-only.
class LibraryStore {
 public:
  LibraryStore();
  ~LibraryStore();
  LibraryStore(LibraryStore&& other) noexcept;
  LibraryStore& operator=(LibraryStore&& other) noexcept;
  LibraryStore(const LibraryStore&) = delete;
  LibraryStore& operator=(const LibraryStore&) = delete;

  // Replaces the contents with the file's; false (and empty) when it is missing or unreadable, or
  // larger than any file of the format (then too_large(): the file is damaged, and was not read).
  bool read(const std::string& path);
  bool too_large() const { return too_large_; }
  // The whole store to the file, in one step (the old file stays whole on failure). A library is
  // the user's file, written through a link at its name; the index is the program's own, whose name
  // is replaced.
  bool write(const std::string& path) const;
  bool write_own_file(const std::string& path) const;

  // Missing items read as "" with *found false.
  std::string get(const std::string& section, const char* item, bool* found = nullptr) const;
  // Strict decimal; fallback when missing or not a number.
  int number(const std::string& section, const char* item, int fallback = 0) const;
  // False when the access layer refuses the text (too long, or a byte the shift would make 0).
  bool put(const std::string& section, const char* item, const std::string& value);
  bool remove_section(const std::string& section);
  bool has_section(const std::string& section) const;

  // The password entry, under the password shift; "" when there is none.
  std::string password_entry() const;
  bool set_password_entry(const std::string& entry);

  IniText handle() const { return store_; }

 private:
  IniText store_;
  bool too_large_ = false;
};

// A new library: the header section "0" with its defaults, the count and icon first.
void create_header(LibraryStore& store);
// The block count of the header; 0 when missing, not a number or out of range.
int block_count(const LibraryStore& store);
// False when the header's count is a number outside 0..ZELKOR_MAX_COUNT: the file is damaged, and
// nothing may walk its blocks.
bool block_count_in_range(const LibraryStore& store);
// Appends block n + 1 with its defaults and counts it; returns its number, or 0 when the library
// already holds the most blocks a count can say (one more would make the file unreadable).
int add_block(LibraryStore& store);
// Removes block j (1..n): the blocks above move one number down, each section replaced whole so
// no item of the removed block stays behind. False when j is not a block.
bool delete_block(LibraryStore& store, int j);

// A library file that may be edited and so written back: it ends whole (not cut short), no line of
// it is longer than the reader keeps, its header
// holds a block count of at most ZELKOR_MAX_COUNT, and every block section it counts is there.
// Random bytes or a file cut short read as a store too, and writing such a store would lose the
// rest of the file.
bool is_whole_library(const LibraryStore& store, const std::string& path);

struct LibraryHeader {
  int count = 0;
  bool damaged = false;  // the count is out of range (count then 0), or the file too large to be one
  std::string icon, name, tips, help_path;
};
LibraryHeader read_header(const LibraryStore& store);

// A block's description. Numbers missing or not numeric count as 0.
struct BlockDescription {
  std::string icon, name, tips, code, function_name, explanation, web_address, design_tool;
  bool call_form = false;
  bool returns = false;
  int arguments = 0;
  int kind = 0;
  bool open_source_flag = false;
  bool disabled = false;
};
BlockDescription read_block(const LibraryStore& store, int j);

// Where things are, from the program directory (GBK, as GetProjectDir gives it).
std::string userlib_dir(const std::string& program_dir);  // no trailing "/"
std::string index_path(const std::string& program_dir);
// The library file a reference ("\x.vlxlib", index entry or program block) names; nullopt when
// it leads out of the userlib folder.
std::optional<std::string> library_path(const std::string& program_dir, const std::string& reference);
// An icon stored in a library: relative to the userlib folder under base (the program directory,
// or "" for the current directory); nullopt for none ("" or "0") or a path leading out.
std::optional<std::string> icon_path(const std::string& base, const std::string& icon);
// A design tool "\folder\folder\file" two levels below the program directory; nullopt for any
// other shape, so a library cannot start a program elsewhere.
std::optional<std::string> design_tool_path(const std::string& program_dir, const std::string& stored);
// Where a stored design tool may lie, in the order to try: two levels below the program directory,
// two levels below its userlib folder, and, when the stored folders are the last folders of the
// program directory, inside it (a tool chosen in the program folder itself or one level down keeps
// those folder names in the short form). Empty for a stored form design_tool_path refuses.
std::vector<std::string> design_tool_paths(const std::string& program_dir, const std::string& stored);
// A help document "folder\folder\file" below the program directory; nullopt for any other shape.
std::optional<std::string> help_document_path(const std::string& program_dir, const std::string& stored);
// The same once every link on the way is followed: the file it leads to, which must be a regular
// file below the program directory (itself with its links followed); nullopt otherwise. A library
// package keeps links, and one leading out would open whatever it names.
std::optional<std::string> help_document_file(const std::string& program_dir, const std::string& stored);

// The index: its entries in order (position = library number). Missing file, missing count, a
// count that is not a number or out of range: none.
std::vector<std::string> read_index(const std::string& index_path);
// Writes the index afresh with the given name shift.
bool write_index(const std::string& index_path, const std::vector<std::string>& entries, int shift1);
// Every library file below the userlib folder as an index entry ("\" + relative path with "\"
// separators, GBK), sorted by its bytes; links are not followed, unreadable folders skipped,
// names that have no GBK form or hold a "\" left out (their full names, as the file system holds
// them, go into *refused when given).
std::vector<std::string> find_library_files(const std::string& userlib_dir, std::vector<std::string>* refused = nullptr);

}  // namespace library

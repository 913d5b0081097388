// Reads of the project store and of library files that the column, the list and the block events
// share. Values are unshifted texts; a missing item reads as "".
#pragma once

#include <string>

#include "ini.h"

namespace column {

// Largest value the access layer hands out (its buffer size).
inline constexpr int item_buffer_size = 100000;

std::string read_item(IniText store, const std::string& section, const char* item,
                      int size = item_buffer_size);
// False when the store refused the item (then nothing was written).
[[nodiscard]] bool write_item(IniText store, const std::string& section, const char* item, const std::string& value);
std::string section_name(int number);

// The block count as the loaders read it (digit arithmetic), kept within what the format holds.
int loader_block_count(IniText store);
// The block count as a decimal number (strict); missing or not a number: 0.
int strict_block_count(IniText store);

// A control id stored as decimal text; 0 when it is not one.
int stored_control_id(IniText store, int section);

// What a library block's button and line need from its library file. A missing file gives empty
// texts and kind 0.
struct LibraryBlock {
  std::string name;
  std::string icon;  // full path
  int kind = 0;
};
LibraryBlock read_library_block(const std::string& library_relative_path, const std::string& block_section);

}  // namespace column

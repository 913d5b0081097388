// The settings store and its file "zelkor.dat" in the program directory, as the compiler
// settings change them.
#pragma once

#include <string>

namespace codegen_gui {

// Puts one item of section "keil" into the settings store in memory.
void put_keil_item(const char *item, const std::string &value);

// Writes the whole settings store to its file; a failure is told to the user (false).
bool write_settings_file();

}  // namespace codegen_gui

// The settings store and its file "zelkor.dat" in the program directory, as the compiler
// settings change them.
#pragma once

#include <initializer_list>
#include <string>

namespace codegen_gui {

struct KeilItem {
    const char *item;
    std::string value;
};

// Puts items of section "keil" into the settings store in memory: all of them, or none (false,
// after telling the user) when the store cannot hold one of the texts.
[[nodiscard]] bool put_keil_items(std::initializer_list<KeilItem> items);

// Writes the whole settings store to its file; a failure is told to the user (false).
bool write_settings_file();

}  // namespace codegen_gui

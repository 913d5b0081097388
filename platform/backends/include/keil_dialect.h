// The Keil C51 dialect that block fragments, templates and users write, turned into C that SDCC
// compiles. Pure text functions: nothing here touches files or runs programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brivale::keil {

// Translates one C text. Line n of the result holds what line n of the input held, so SDCC's
// line numbers point at the text the user sees; definitions of the rotate intrinsics the text
// uses are appended after its last line.
std::string to_sdcc(std::string_view keil_text);

// Header files the dialect's programs include (<reg52.h>, <reg51.h>, <intrins.h>, <absacc.h>),
// written in SDCC's syntax; they go into the compiler's include folder.
struct HeaderFile {
  std::string name;
  std::string text;
};
std::vector<HeaderFile> compat_headers();

// Address of a special function register of the 8052 by its name in <reg52.h>, or -1.
int sfr_address(std::string_view name);

}  // namespace brivale::keil

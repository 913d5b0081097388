// The Keil C51 dialect that block fragments, templates and users write, turned into C that SDCC
// compiles. Pure text functions: nothing here touches files or runs programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace brivale::keil {

// A construct that SDCC has no form for, by the line of the input that holds it.
struct Refusal {
  int line = 0;
  std::string text;  // GBK: what the construct is and why it cannot be built
};

// The classic 8052's program memory, for programs that include no derivative's header.
constexpr int kClassicCodeBytes = 8 * 1024;

struct Translation {
  // Line n of the text holds what line n of the input held, so SDCC's line numbers point at the
  // text the user sees; what the program needs besides (putchar) follows the last line.
  std::string text;
  std::vector<Refusal> refusals;
  // Warnings: Keil pragmas SDCC has nothing for (left out), byte access to multi-byte values.
  std::vector<Refusal> dropped;
  // Bytes at the bottom of the bit-addressable area (from 0x20) given to `bdata` variables;
  // SDCC's bit variables must start above them.
  int bdata_bytes = 0;
  // The chip whose register header the program includes (the largest when several) and its
  // program memory.
  std::string chip = "8052";
  int code_bytes = kClassicCodeBytes;
  bool float_printf = false;  // a printf format prints a float
  bool interrupts = false;    // the program defines an interrupt routine
};

Translation translate(std::string_view keil_text);
std::string to_sdcc(std::string_view keil_text);  // translate(...).text

// Assembler messages name a line of the generated assembly ("main.asm:357: Error: ...");
// lines from `#pragma asm` blocks carry the C line they came from, other lines belong to the C
// statement SDCC noted above them. Rewrites each such prefix into "main.c:N:" of that C line.
std::string asm_lines_to_c_lines(const std::string& output, std::string_view asm_text);

// Header files the dialect's programs include (<reg52.h>, <reg51.h>, <at89x52.h>, <at89x51.h>,
// <stc12c5a60s2.h>, <intrins.h>, <absacc.h>), written in SDCC's syntax; they go into the
// compiler's include folder. Register headers may be included together.
struct HeaderFile {
  std::string name;
  std::string text;
};
std::vector<HeaderFile> compat_headers();

// Address of a special function register of the 8052 by its name in <reg52.h>, or -1.
int sfr_address(std::string_view name);

}  // namespace brivale::keil

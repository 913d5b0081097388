// What the translation knows of a program before it rewrites anything: the registers of the
// headers it includes, its bit variables, its functions and calls, whether it has an interrupt
// routine or floats, and where it takes multi-byte values byte by byte.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "keil_addresses.h"
#include "keil_dialect.h"
#include "keil_registers.h"
#include "keil_tokens.h"

namespace brivale::keil {

struct ProgramFacts {
  Registers sfrs;                                   // the 8052's and the included headers'
  std::set<std::string, std::less<>> global_bits;   // bit and sbit names at file level
  Chip chip{"8052", kClassicCodeBytes};             // the largest included header's chip
  bool stdio = false;                               // <stdio.h> is included
  bool own_putchar = false;                         // putchar is named at file level
  bool interrupts = false;                          // an interrupt routine is defined
  bool uses_float = false;                          // a float type, constant or function
  std::set<std::string, std::less<>> byte_types;    // char and the names made for it
  bool byte_conversions = false;                    // a string literal holds a `%b` conversion
  std::set<std::string, std::less<>> calls;         // names followed by `(`
  std::set<std::string, std::less<>> defined;       // functions with a body
  std::vector<Refusal> byte_order;                  // warnings: multi-byte values taken by bytes
};

// toks from lex(text, true); line_at[k] is the line token k starts on.
ProgramFacts read_program(const std::vector<Token>& toks, const std::vector<int>& line_at);

// The names a declaration starting at token k declares.
std::vector<std::string> declared_names(const std::vector<Token>& toks, size_t k);

}  // namespace brivale::keil

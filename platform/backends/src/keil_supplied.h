// The functions of Keil's library that SDCC's lacks or has otherwise, supplied with the program
// that uses them without writing its own.
#pragma once

#include <functional>
#include <set>
#include <string>

namespace brivale::keil {

struct LibraryUse {
  std::set<std::string> testbits;  // global bits `_testbit_` takes
  bool sized_gets = false;         // Keil's gets(s, n)
  bool stdio = false;              // <stdio.h> is included: printf and puts send through putchar
  bool own_putchar = false;        // the program writes its own putchar
  bool bdata = false;              // bdata variables take the bottom of the bit area
  bool interrupts = false;         // the program defines an interrupt routine
  std::string sent_bit;            // the serial routine's bit that a byte went, if it has one
  // printf and sprintf calls whose format is not written at the call, renamed to
  // __brivale_printf and __brivale_sprintf
  bool keil_printf = false, keil_sprintf = false;
  std::set<std::string, std::less<>> calls;    // names the program calls
  std::set<std::string, std::less<>> defined;  // functions the program defines
};

struct Supplied {
  std::string declarations;  // before the program's first declaration
  std::string definitions;   // after its last line, one or more lines
};

Supplied supplied_functions(const LibraryUse& use);

}  // namespace brivale::keil

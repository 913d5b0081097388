// Whole programs: blocks as the dialogs store them, generated with the shipped templates and
// built by the 8051 back end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "blocks/block_items.h"
#include "codegen_test_util.h"

namespace cg_test {

// The settings store holding the template files that ship with the program.
Store shipped_templates();

// A block of the given type holding the items a dialog wrote (or a typical block's items).
B block(int type, const blocks::Items& items);
// The same from a builder; a refused build fails the test.
B built(int type, const blocks::BlockBuild& build);
B typical(int type);
// A serial send of one byte ("0x41"), and the endless loop that ends most programs.
B send_byte(const char* byte);
B loop_forever();

struct Program {
  codegen::Generation generation;
  std::string hex_path;
  std::string back_end_message;
  bool hex_written = false;
};

// Generates the program (standard start-up unless a choice is given) in `dir` as program folder
// and builds it into dir/p.hex with the installed sdcc.
Program build_program(const std::vector<B>& blocks, const TempDir& dir, std::optional<std::string> choice = "0");

}  // namespace cg_test

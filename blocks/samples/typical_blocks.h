// A typical stored block of every built-in type: the items its section holds after a dialog's
// OK (or after insertion, for types without a dialog), as generation reads them. Meant for
// tests that push every block type through code generation and the compiler.
#pragma once

#include <vector>

#include "blocks/block_items.h"

namespace blocks {

struct TypicalBlock {
  int type;
  const char* description;
  Items items;  // "zelkor_parameter_1".. and, for blocks with a dialog, the comment
};

// Types 1 to 35 in ascending order. Type 1 holds its insertion items: its dialog writes the
// project section instead (typical_init_config_items).
const std::vector<TypicalBlock>& typical_blocks();
const TypicalBlock* typical_block(int type);

// The project section init_config_section after the system-initialisation dialog's OK.
Items typical_init_config_items();

// What a typical serial Chinese text block (type 20) took from the project counters.
inline constexpr long typical_loop_number = 1;
inline constexpr long typical_array_number = 1;

}  // namespace blocks

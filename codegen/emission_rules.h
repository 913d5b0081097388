// What every built-in block type adds to the C text: one row per type, keyed by the type
// number of the block type table. The generator walks the blocks and follows these rows.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace codegen {

// Where the next block's code goes.
enum Mode : int {
  mode_outside_main = 0,
  mode_main = 1,
  mode_routine = 2,        // inside an interrupt routine
  mode_library_globals = 3 // the globals of one library block
};

// The five text areas of one generation.
enum class Area { globals, functions, main_head, main_locals, main_body };

// One piece of an emitted text: a literal, a block value P1..P5, or the block's template.
struct Piece {
  enum Kind { literal, parameter, block_template } kind;
  const char* text = "";  // literal only
  int number = 0;         // 1..5, parameter only
};

// Set of modes, one bit per mode.
using ModeSet = unsigned;
constexpr ModeSet in_mode(Mode m) { return 1u << m; }
inline constexpr ModeSet in_outside = in_mode(mode_outside_main);
inline constexpr ModeSet in_main = in_mode(mode_main);
inline constexpr ModeSet in_routine = in_mode(mode_routine);
inline constexpr ModeSet in_main_or_routine = in_main | in_routine;
inline constexpr ModeSet in_built_in_modes = in_outside | in_main | in_routine;

// Text that goes to one area in the given modes. An area that is replaced rather than
// appended to (the main head) takes the text as its whole content.
struct Emission {
  ModeSet modes;
  Area area;
  bool replaces = false;
  std::vector<Piece> pieces;
};

enum class AfterText { nothing, timer_flag, expand_sub_program };

struct EmissionRule {
  int type;
  int mode_before;  // the mode set before the text, or keep_mode
  AfterText after;  // timer_flag: P2 "1"/"2" sets a timer flag after the text
  // Rows apply in order; a mode may reach several of them (types 20 and 21 write two areas).
  // Type 35 expands its file first and then emits in the mode in force at the block.
  std::vector<Emission> emissions;
};
inline constexpr int keep_mode = -1;

// Where a block stands: the open project, or a sub-program file (whose rules differ for types
// 5, 21 and 24).
enum class Level { project, sub_program };

// The rule of a built-in type (1..35) at a level; nullptr for any other number.
const EmissionRule* find_emission_rule(int type, Level level);

// P1..P5 of a block.
using BlockParameters = std::array<std::string, 5>;

// The text of one emission for given block values and template.
std::string emission_text(const Emission& emission, const BlockParameters& p,
                          const std::string& block_template);

bool uses_template(const Emission& emission);

}  // namespace codegen

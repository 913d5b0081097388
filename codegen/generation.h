// Code generation: the open project, walked block by block, becomes one C text. A pure
// function of the stores and the program folder; the command around it only reads the
// compiler settings, calls it, runs the back end and shows the results.
#pragma once

#include <cstddef>
#include <string>

#include "ini.h"

namespace codegen {

// Sizes of the texts generation holds, in characters (their buffers are one byte larger).
inline constexpr std::size_t area_limit = 99999;  // each text area, and the whole C text
inline constexpr std::size_t type_text_limit = 99;
inline constexpr std::size_t project_value_limit = 99999;     // P1..P5 of a project block
inline constexpr std::size_t sub_program_value_limit = 9999;  // P1..P5 inside a sub-program file
inline constexpr std::size_t template_limit = area_limit;
// Blocks one generation walks, counting every expansion of a sub-program file: ten full projects.
inline constexpr std::size_t walked_block_limit = 999990;
// Sub-program files open inside one another at once. Each level takes stack, and a chain of many
// small files would otherwise end the program; no real program nests files this deep.
inline constexpr std::size_t sub_program_depth_limit = 100;

// Items that generation reads.
inline constexpr const char* type_item = "zelkor_control_NO";
inline constexpr const char* template_item = "zelkor_control_name";
inline constexpr const char* library_user_text_item = "zelkor_user_input_programme_textbox";

struct GenerationInput {
  IniText project = nullptr;   // the project store in memory; null while no project is open
  IniText settings = nullptr;  // the settings store: the template sections
  std::string program_dir;     // GBK; holds the userlib folder; relative sub-program paths start here
};

struct Generation {
  bool ok = false;          // false: refused, no C text; no back end may run
  std::string c_text;       // GBK, lines end with a line feed
  long long open_source_sum = 0;  // the library blocks' open-source flags, added up
  bool closed_source = false;     // some library block met has a non-zero flag
  std::string messages;     // lines for the message text: what was left out, or why it was refused
  bool c_text_may_be_shown() const { return ok && !closed_source; }
};

Generation generate_c(const GenerationInput& input);

}  // namespace codegen

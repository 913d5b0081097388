// After generation: the compiler settings, the check that the 8051 compiler is there, the call of
// the chosen back end and the message text the user sees. No window: the command shows the results.
#pragma once

#include <string>

#include "codegen/generation.h"
#include "ini.h"

namespace codegen {

// Section "keil" of the settings store.
struct CompilerSettings {
  std::string compiler_path;  // "keil_directory"
  std::string main_file;      // "zelkor_mainfile_name"
  int type = 0;               // "zelkor_compiler_type": 0 the 8051 back end, 1 the external one
};

inline constexpr int compiler_type_keil = 0;
inline constexpr int compiler_type_external = 1;
inline constexpr std::size_t compiler_path_limit = 199;
inline constexpr int message_buffer_size = 10000;

// Read in the order path, main file, type; a missing or non-decimal type counts as 0.
CompilerSettings read_compiler_settings(IniText settings);

// The text of the message box shown instead of generating, or "" when generation may go on:
// the 8051 compiler that the settings name is not there, or its path is longer than a path may be.
std::string compiler_check_message(const CompilerSettings& settings);
extern const char* const keil_missing_message;
extern const char* const keil_missing_title;

// Runs the back end of the settings' type on the C text; its message text (empty for other types).
// `failed` (when given) tells whether the back end reported a failure.
std::string run_back_end(const CompilerSettings& settings, const std::string& c_text, const std::string& hex_path,
                         bool* failed = nullptr);

// What goes into the message text box: generation's own lines, then the back end's report, at
// most 9,999 bytes, never ending inside a double-byte character.
std::string message_text(const std::string& generation_messages, const std::string& back_end_message);

}  // namespace codegen

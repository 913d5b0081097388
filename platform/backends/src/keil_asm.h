// Assembly inside `#pragma asm`: A51's forms in SDCC's assembler's, and the assembler's line
// numbers back to the C lines they came from.
#pragma once

#include <string>
#include <string_view>

namespace brivale::keil {

// Marks an assembly line from a `#pragma asm` block with its C line; a comment to the assembler.
inline constexpr std::string_view kAsmMark = ";@C";

// One line of `#pragma asm` with A51's numbers (0FFH, 1010B, 17Q, 99D) in C form and `$` as
// `.`; comments and quoted text unchanged.
std::string a51_line(const std::string& line);

}  // namespace brivale::keil

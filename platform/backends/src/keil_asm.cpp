/*
 * Carries inline assembly across two boundaries: A51 notation is rewritten for SDCC's assembler
 * before the build, and assembler diagnostics are pointed back at C lines after it. The two
 * directions meet in kAsmMark, which the translator appends to each non-blank line once a51_line
 * has rewritten it, and which asm_lines_to_c_lines later looks up in the generated assembly.
 * Neither function keeps state between calls.
 */
#include "keil_asm.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "keil_dialect.h"
#include "keil_tokens.h"

namespace brivale::keil {
namespace {

// A51 writes a number's base after its digits (0FFH, 1010B, 17Q, 99D); SDCC's assembler takes
// the C forms. The value of one such number, or nothing when w is not one.
std::optional<long> a51_number(const std::string& w) {
  if (w.size() < 2 || !std::isdigit(static_cast<unsigned char>(w[0]))) return std::nullopt;
  const char suffix = static_cast<char>(std::toupper(static_cast<unsigned char>(w.back())));
  const std::string digits = w.substr(0, w.size() - 1);
  int base = 0;
  if (suffix == 'H') base = 16;
  else if (suffix == 'B') base = 2;
  else if (suffix == 'O' || suffix == 'Q') base = 8;
  else if (suffix == 'D') base = 10;
  if (base == 0 || digits.size() > 8) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(digits.c_str(), &end, base);
  // The whole of the digits must parse in the suffix's base, so a C form such as 0x1B, whose B
  // looks like a binary suffix, stops at the x and is left alone.
  if (end == nullptr || *end != '\0') return std::nullopt;
  return v;
}

}  // namespace

std::string a51_line(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (c == ';') return out + line.substr(i);
    if (c == '\'' || c == '"') {
      const size_t close = line.find(c, i + 1);
      // An unclosed quote takes the rest of the line unchanged.
      const size_t end = close == std::string::npos ? line.size() : close + 1;
      out += line.substr(i, end - i);
      i = end;
      continue;
    }
    if (ident_char(c)) {
      size_t end = i;
      while (end < line.size() && ident_char(line[end])) ++end;
      // Taking the whole word keeps digits inside a name from being read as a number.
      const std::string w = line.substr(i, end - i);
      const std::optional<long> v = a51_number(w);
      // 17Q gives 15 and is written 0xF; 1010B gives 10 and is written 0xA.
      out += v ? "0x" + [&] {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%lX", *v);
        return std::string(buf);
      }() : w;
      i = end;
      continue;
    }
    // A51's `$` for the current address, not the end of a local label such as 00001$
    out += c == '$' && (i == 0 || !ident_char(line[i - 1])) ? '.' : c;
    ++i;
  }
  return out;
}

std::string asm_lines_to_c_lines(const std::string& output, std::string_view asm_text) {
  std::vector<std::string_view> lines;
  for (size_t start = 0; start <= asm_text.size();) {
    size_t nl = asm_text.find('\n', start);
    lines.push_back(
        asm_text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  // Takes a 1-based assembly line number; -1 means no C line is known, and the message then keeps
  // its main.asm position.
  auto c_line = [&](size_t n) -> long {
    if (n == 0 || n > lines.size()) return -1;
    std::string_view l = lines[n - 1];
    // The last mark counts, since the translator adds its own at the end of the line.
    size_t mark = l.rfind(kAsmMark);
    if (mark != std::string_view::npos)
      return std::strtol(std::string(l.substr(mark + kAsmMark.size())).c_str(), nullptr, 10);
    // Without a mark, the search goes upwards from the line itself to the nearest comment that
    // begins with main.c: and a number.
    for (size_t k = n; k > 0; --k) {  // the statement SDCC noted above
      std::string_view above = lines[k - 1];
      static constexpr std::string_view note = "main.c:";
      size_t at = above.find(note);
      if (!above.empty() && above[0] == ';' && at != std::string_view::npos &&
          above.find_first_not_of(" \t", 1) == at)
        return std::strtol(std::string(above.substr(at + note.size())).c_str(), nullptr, 10);
    }
    return -1;
  };
  std::string out;
  static constexpr std::string_view asm_name = "main.asm:";
  for (size_t start = 0; start < output.size();) {
    size_t nl = output.find('\n', start);
    // The newline stays in the piece, so unchanged output is rejoined byte for byte.
    std::string line =
        output.substr(start, nl == std::string::npos ? std::string::npos : nl + 1 - start);
    size_t at = line.find(asm_name);
    if (at != std::string::npos) {
      size_t digits = at + asm_name.size();
      size_t end = digits;
      while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
      if (end > digits && end < line.size() && line[end] == ':') {
        long c = c_line(std::strtoul(line.substr(digits, end - digits).c_str(), nullptr, 10));
        if (c > 0) line = line.substr(0, at) + "main.c:" + std::to_string(c) + line.substr(end);
      }
    }
    out += line;
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

}  // namespace brivale::keil

/*
 * Reads printf formats and sorts their conversions by what Keil's `b` size asks for. conversions
 * scans one literal; sdcc_format uses the offsets it gives to cut out the `b`, and
 * read_format_call uses the kinds and counts to match conversions with a call's arguments. Both
 * ask signed_or_char, so the conversions that lose their `b` are not the ones whose arguments are
 * listed for a cast.
 */
#include "keil_printf.h"

#include <string_view>

namespace brivale::keil {

std::vector<Conversion> conversions(const std::string& literal) {
  std::vector<Conversion> out;
  for (size_t i = 0; i < literal.size(); ++i) {
    unsigned char u = static_cast<unsigned char>(literal[i]);
    // A GBK lead byte takes the next byte with it. That second byte can be 0x5C, a backslash,
    // which would otherwise hide the character after it.
    if (u >= 0x81 && u <= 0xFE) {
      ++i;
      continue;
    }
    if (literal[i] == '\\') {
      ++i;
      continue;
    }
    if (literal[i] != '%') continue;
    if (i + 1 < literal.size() && literal[i + 1] == '%') {
      ++i;
      continue;
    }
    Conversion c;
    c.start = i;
    size_t j = i + 1;
    while (j < literal.size() &&
           std::string_view("-+ #0123456789.*").find(literal[j]) != std::string_view::npos) {
      if (literal[j] == '*') ++c.arguments;
      ++j;
    }
    if (j < literal.size() && (literal[j] == 'b' || literal[j] == 'B')) {
      c.byte = true;
      ++j;
    }
    while (j < literal.size() &&
           std::string_view("hlLjzt").find(literal[j]) != std::string_view::npos)
      ++j;
    if (j >= literal.size()) break;
    c.kind = literal[j];
    c.end = j + 1;
    out.push_back(c);
    i = j;
  }
  return out;
}

bool signed_or_char(char kind) { return kind == 'd' || kind == 'i' || kind == 'c'; }

std::string sdcc_format(const std::string& literal) {
  std::string out;
  size_t from = 0;
  for (const Conversion& c : conversions(literal)) {
    if (!c.byte || !signed_or_char(c.kind)) continue;
    std::string conversion = literal.substr(c.start, c.end - c.start);
    // Only flags, digits, dots and `*` can stand before the size, so the first b found is the
    // size: `%02bd` becomes `%02d`.
    conversion.erase(conversion.find_first_of("bB"), 1);
    out += literal.substr(from, c.start - from) + conversion;
    from = c.end;
  }
  return out + literal.substr(from);
}

// The early returns leave arguments_read false, but literals may already be filled by then.
FormatCall read_format_call(const std::vector<Token>& toks, size_t i, bool second_argument) {
  FormatCall call;
  const size_t open = next_significant(toks, i + 1);
  if (text_at(toks, open) != "(") return call;
  size_t a = next_significant(toks, open + 1);
  if (second_argument) {
    int parens = 0;
    for (; a < toks.size(); ++a) {
      const std::string& s = toks[a].text;
      if (s == "(" || s == "[") ++parens;
      if (s == ")" || s == "]") --parens;
      if (parens < 0 || toks[a].kind == Kind::Directive || s == ";") return call;
      if (parens == 0 && s == ",") break;
    }
    a = next_significant(toks, a + 1);
  }
  std::vector<Conversion> convs;
  if (a < toks.size() && toks[a].kind != Kind::String) call.elsewhere = true;
  while (a < toks.size() && toks[a].kind == Kind::String) {
    call.literals.push_back(a);
    for (const Conversion& c : conversions(toks[a].text)) convs.push_back(c);
    a = next_significant(toks, a + 1);
  }
  // the arguments after the format, by their first token and the token after them
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<std::pair<size_t, size_t>> args;
  int parens = 0;
  size_t first = kNone;
  for (size_t k = a; k < toks.size(); ++k) {
    const std::string& s = toks[k].text;
    if (toks[k].kind == Kind::Directive || s == ";") return call;
    if (parens == 0 && (s == "," || s == ")")) {
      if (first != kNone) args.push_back({first, k});
      first = kNone;
      if (s == ")") break;
      continue;
    }
    if (s == "(" || s == "[") ++parens;
    if (s == ")" || s == "]") --parens;
    if (first == kNone && significant(toks[k])) first = k;
  }
  // When the format is not a literal, its own expression was collected as the first entry and is
  // skipped here.
  for (size_t k = call.elsewhere ? 1 : 0; k < args.size(); ++k) call.arguments.push_back(args[k]);
  call.arguments_read = true;
  size_t n = 0;
  for (const Conversion& c : convs) {
    // n counts the arguments used up to and including this conversion. `%*bx` adds 2, so args[n -
    // 1] is the value and not the width.
    n += static_cast<size_t>(c.arguments);
    if (c.byte && !signed_or_char(c.kind) && n >= 1 && n <= args.size())
      call.byte_casts.push_back(args[n - 1]);
  }
  call.conversions = std::move(convs);
  return call;
}

}  // namespace brivale::keil

#include "keil_volatile.h"

#include <algorithm>
#include <functional>

namespace brivale::keil {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

bool left_as_declared(const Token& t) {
  return t.text == "typedef" || t.text == "volatile" || t.text == "const" || t.text == "__code" ||
         t.text == "__sbit" || t.text == "__sfr" || t.text == "__sfr16";
}


size_t next_output(const std::vector<Token>& out, size_t k) {
  while (k < out.size() && (!significant(out[k]) || out[k].text.empty())) ++k;
  return k;
}

// Where `volatile` goes for a pointer declared by the name at k: after its `*` and before the
// pointer's own memory space (`xdata * data p`); kNone when the name is not a pointer's.
size_t after_star(const std::vector<Token>& out, size_t decl_start, size_t k) {
  size_t at = k, before = k;
  for (; before > decl_start; --before) {
    const Token& b = out[before - 1];
    if (b.text == "__data" || b.text == "__idata" || b.text == "__xdata" || b.text == "__pdata")
      at = before - 1;
    else if (significant(b) && !b.text.empty())
      break;
  }
  return before > decl_start && out[before - 1].text == "*" ? at : kNone;
}

}  // namespace

std::vector<size_t> make_static_volatile(std::vector<Token>& out, size_t decl_start, bool file_scope) {
  const size_t first = next_output(out, decl_start);
  if (!file_scope && (first >= out.size() || out[first].text != "static")) return {};
  std::vector<size_t> names;
  bool whole = false, qualified = false;
  size_t type_start = kNone;
  int depth = 0, braces = 0;
  bool initialiser = false;
  for (size_t k = first; k < out.size(); ++k) {
    const Token& t = out[k];
    if (!significant(t) || t.text.empty()) continue;
    // a qualified type stays as declared; a pointer to it may still move
    if (t.text == "typedef" || t.text == "__sbit" || t.text == "__sfr" || t.text == "__sfr16") return {};
    if (left_as_declared(t) && braces == 0) qualified = true;  // not a member's
    if (type_start == kNone && t.text != "static" && t.text != "extern") type_start = k;
    if (depth == 0 && !initialiser && t.text == "(") {
      // `void (*handler)(void)`, `char (*row)[4]`: a pointer declared inside brackets
      const size_t star = next_output(out, k + 1);
      size_t name = star;
      while (name < out.size() && (out[name].text == "*" || out[name].text == "__data" ||
                                    out[name].text == "__idata" || out[name].text == "__xdata" ||
                                    out[name].text == "__pdata"))
        name = next_output(out, name + 1);
      const std::string after = name < out.size() ? text_at(out, next_output(out, name + 1)) : "";
      if (star < out.size() && out[star].text == "*" && name < out.size() &&
          out[name].kind == Kind::Ident && (after == ")" || after == "[") && after_star(out, decl_start, name) != kNone)
        names.push_back(after_star(out, decl_start, name));
    }
    if (t.text == "(" || t.text == "[" || t.text == "{") ++depth;
    if (t.text == ")" || t.text == "]" || t.text == "}") --depth;
    if (t.text == "{") ++braces;
    if (t.text == "}") --braces;
    if (depth != 0) continue;
    if (t.text == "=") initialiser = true;
    if (t.text == ",") initialiser = false;
    if (initialiser || t.kind != Kind::Ident) continue;
    const size_t next = next_output(out, k + 1);
    const std::string after = next < out.size() ? out[next].text : ";";
    if (after != "," && after != ";" && after != "=" && after != "[" && after != "_at_") continue;
    const size_t at = after_star(out, decl_start, k);
    if (at != kNone)
      names.push_back(at);
    else
      whole = true;
  }
  if (whole && !qualified && type_start != kNone) names.insert(names.begin(), type_start);
  std::sort(names.begin(), names.end(), std::greater<>());
  for (size_t at : names) out.insert(out.begin() + static_cast<long>(at), Token{Kind::Ident, "volatile "});
  return names;
}

}  // namespace brivale::keil

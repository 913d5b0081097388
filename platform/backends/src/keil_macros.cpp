/*
 * Expands macros over lists of token texts by recursion and caches the outcome for single names.
 * define and undefine change the macro table and empty that cache with it. Each expand call starts
 * a new step budget, which all levels of expand_into share along with one output list. The set of
 * names being expanded is emptied again on the way back, on failure too.
 */
#include "keil_macros.h"

#include "keil_tokens.h"

namespace brivale::keil {

std::optional<std::vector<std::string>> Macros::expand(const std::vector<std::string>& in) {
  std::vector<std::string> out;
  int steps = kExpansionSteps;
  if (!expand_into(in, 0, steps, out)) return std::nullopt;
  return out;
}

bool Macros::expand_into(const std::vector<std::string>& in, int depth, int& steps, std::vector<std::string>& out) {
  for (const std::string& w : in) {
    // Words of the input itself cost nothing; only words from macro bodies use up steps.
    if (depth > 0 && --steps < 0) return false;
    auto it = macros_.find(w);
    // A name met inside its own expansion stays as text: with A defined as B and B as A, A gives
    // A.
    if (depth < 16 && it != macros_.end() && !expanding_.count(w)) {
      expanding_.insert(w);
      const bool whole = expand_into(it->second, depth + 1, steps, out);
      expanding_.erase(w);
      if (!whole) return false;
    } else {
      out.push_back(w);
    }
  }
  return true;
}

void Macros::define(const std::string& line) {
  size_t word_end = 0;
  directive_word(line, &word_end);
  size_t p = line.find_first_not_of(" \t", word_end);
  if (p == std::string::npos || !ident_start(line[p])) return;
  size_t e = p;
  while (e < line.size() && ident_char(line[e])) ++e;
  const std::string name = line.substr(p, e - p);
  if (e < line.size() && line[e] == '(') {  // a macro with parameters: not a register name
    macros_.erase(name);
    name_expansions_.clear();
    return;
  }
  std::vector<std::string> body;
  for (const Token& t : lex(line.substr(e), false))
    if (significant(t) && t.text != "\\") body.push_back(t.text);
  macros_[name] = body;
  name_expansions_.clear();
}

void Macros::undefine(const std::string& name) {
  macros_.erase(name);
  name_expansions_.clear();
}

std::string Macros::single_name(const std::string& name) {
  auto it = name_expansions_.find(name);
  if (it == name_expansions_.end()) it = name_expansions_.emplace(name, expand({name})).first;
  const std::optional<std::vector<std::string>>& e = it->second;
  return e && e->size() == 1 ? e->front() : std::string();
}

}  // namespace brivale::keil

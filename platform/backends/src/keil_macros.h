// Object-like macros, for register declarations and bit names written through them.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brivale::keil {

class Macros {
 public:
  static constexpr const char* kTooLong = "宏展开后过长";

  // A `#define` line; a macro with parameters names no register and is forgotten.
  void define(const std::string& line);
  void undefine(const std::string& name);

  // The tokens with their macros expanded; nullopt when that takes more than kExpansionSteps.
  std::optional<std::vector<std::string>> expand(const std::vector<std::string>& in);
  // The one name that name expands to, or empty.
  std::string single_name(const std::string& name);

 private:
  // Names that macro bodies may bring into one expansion. Macros naming several others each
  // multiply: sixteen lines of three names made billions of tokens. A register address written
  // through macros needs a few.
  static constexpr int kExpansionSteps = 1000;

  bool expand_into(const std::vector<std::string>& in, int depth, int& steps, std::vector<std::string>& out);

  std::map<std::string, std::vector<std::string>, std::less<>> macros_;
  // What each name used in the code expands to, until the macros change: every identifier is
  // looked up, and one name may stand for a long expansion.
  std::map<std::string, std::optional<std::vector<std::string>>, std::less<>> name_expansions_;
  std::set<std::string> expanding_;
};

}  // namespace brivale::keil

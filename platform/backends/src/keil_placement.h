// Declarations with `_at_` or `bdata`, and the serial text block's byte arrays, in SDCC's form:
// `__at (address)` before the name, bdata variables at the bottom of the bit-addressable area.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "keil_addresses.h"
#include "keil_dialect.h"
#include "keil_tokens.h"

namespace brivale::keil {

class Placement {
 public:
  // A constant of a declaration (an array size), its macros expanded.
  using Evaluate = std::function<std::optional<long>(const std::vector<std::string>&, std::string&)>;
  explicit Placement(Evaluate evaluate) : evaluate_(std::move(evaluate)) {}

  // One declaration, split at its top-level commas, as it is to be written (without its `;`);
  // what cannot be placed goes to `refusals`.
  std::string rewrite(std::vector<std::vector<Token>>& parts, int line, bool serial_text,
                      std::vector<Refusal>& refusals);

  const BdataPlaces& bdata() const { return bdata_; }
  int next_bdata_byte() const { return bdata_next_; }  // 0x20 while there are none

 private:
  int declarator_size(const std::vector<Token>& type_words, const std::vector<Token>& p, size_t name,
                      std::string& why);
  void refuse(int line, const std::string& why);

  Evaluate evaluate_;
  BdataPlaces bdata_;
  int bdata_next_ = 0x20;
  std::vector<Refusal>* refusals_ = nullptr;
};

}  // namespace brivale::keil

// The addresses `sbit`, `sfr` and `sfr16` declarations give, from constant expressions over
// numbers, register names and C's integer operators (tokens whose macros are expanded).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brivale::keil {

using Registers = std::map<std::string, int, std::less<>>;  // special function registers by name

// Where a bdata variable lies in the bit-addressable area, and its size in bytes.
struct BdataPlace {
  int address;
  int size;
};
using BdataPlaces = std::map<std::string, BdataPlace, std::less<>>;

// The value, or nothing with `why` saying in Chinese what stands in the way.
std::optional<long> constant_value(const std::vector<std::string>& t, const Registers& sfrs,
                                   std::string& why);
// A register's address (0x80..0xFF; a 16-bit pair's low one up to 0xFE).
std::optional<long> register_address(const std::vector<std::string>& value, bool wide,
                                     const Registers& sfrs, std::string& why);
// `A ^ n` (bit n of register or bdata variable A) or a bit address.
std::optional<long> bit_address(const std::vector<std::string>& value, const Registers& sfrs,
                                const BdataPlaces& bdata, std::string& why);

}  // namespace brivale::keil

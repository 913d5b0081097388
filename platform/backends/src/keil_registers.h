// The register maps of the derivatives whose headers the dialect's programs include, from the
// data sheets: one set of tables for the headers we write and for resolving `sbit X=P1^0;`.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace brivale::keil {

using RegisterVisitor = std::function<void(const std::string& name, int address)>;

// Hands out the registers and named bits (port pins included) that our header of this
// lower-case name declares; false when it is not one of our register headers.
bool header_registers(std::string_view lower_name, const RegisterVisitor& sfr,
                      const RegisterVisitor& bit);

// The chip a register header names and its program memory; code_bytes 0 when the header is not
// one of ours.
struct Chip {
  std::string name;
  int code_bytes = 0;
};
Chip header_chip(std::string_view lower_name);

// The 8052's registers, known to the translation whether or not a header is included.
void classic_registers(const RegisterVisitor& sfr);

// One of the headers compat_headers() writes.
bool own_header(std::string_view lower_name);

std::string hex_byte(long v);  // "0x9C"

}  // namespace brivale::keil

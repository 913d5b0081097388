// printf and sprintf calls in Keil's form, as SDCC's printf takes them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "keil_tokens.h"

namespace brivale::keil {

// Keil's printf takes char arguments with a `b` size ("%bd", "%bx"). SDCC passes a char as
// int unless it is cast to char, and its `b` reads one byte, unsigned. So signed and character
// conversions lose the `b` and take the int; unsigned ones keep it and get their argument cast.
struct Conversion {
  size_t start = 0, end = 0;  // of the `%...` text in the literal
  int arguments = 1;          // `*` widths take one more each
  char kind = 0;
  bool byte = false;
};

// The conversions of a format literal, in order.
std::vector<Conversion> conversions(const std::string& literal);

// A conversion that takes a signed int or a character.
bool signed_or_char(char kind);

// The literal with the `b` size taken from its signed and character conversions.
std::string sdcc_format(const std::string& literal);

// What the printf (or, with second_argument, sprintf) call whose name is token i holds.
struct FormatCall {
  std::vector<size_t> literals;         // the format's string tokens (adjacent literals join)
  bool elsewhere = false;               // the format is not a string literal
  // Empty unless the call's arguments end in the same statement.
  std::vector<Conversion> conversions;
  // Arguments an unsigned `b` conversion takes: `(char)(` before the first token, `)` before
  // the second.
  std::vector<std::pair<size_t, size_t>> byte_casts;
  // Each argument after the format, by its first token and the token after it; complete once
  // the call's end was read.
  std::vector<std::pair<size_t, size_t>> arguments;
  bool arguments_read = false;
};
FormatCall read_format_call(const std::vector<Token>& toks, size_t i, bool second_argument);

}  // namespace brivale::keil

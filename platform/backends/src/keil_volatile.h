// Keil reads an object of static storage again at every use; SDCC keeps a value it has just
// read or stored, so a flag an interrupt routine sets is never seen by a loop waiting for it.
// In a program with an interrupt routine, every such object that is not const or code is made
// volatile: a pointer itself after its `*`, anything else through the declaration's type.
#pragma once

#include <vector>

#include "keil_tokens.h"

namespace brivale::keil {

// The declaration out[decl_start...] has just ended with its `;`, at file scope or inside a
// function (where only `static` ones count); a struct's, union's or enum's body in it is its
// type's. Inserts `volatile ` where it belongs and returns the positions it went to, highest
// first.
std::vector<size_t> make_static_volatile(std::vector<Token>& out, size_t decl_start, bool file_scope);

}  // namespace brivale::keil

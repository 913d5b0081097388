// The hexadecimal text of a register word for the wizards that link inthex.
#pragma once

#include "inthex.h"

#include <cstdint>
#include <string>
#include <vector>

// Inthex's text of the word, converted in a buffer of the given length (terminator included).
inline std::string wizard_inthex(std::uint32_t word, std::size_t bufferLength = 100)
{
    std::vector<char> text(bufferLength + 1, '\0');
    Inthex(static_cast<long>(word), text.data(), static_cast<long>(bufferLength));
    return text.data();
}

#include "io_text.h"

#include "inthex.h"

namespace {

std::string hex(std::uint32_t word)
{
    char text[100] = "";
    Inthex(static_cast<long>(word), text, sizeof text);
    return text;
}

}  // namespace

std::uint32_t pinsel_word(const std::array<int, 16> &ringValues)
{
    std::uint32_t word = 0;
    for (unsigned k = 0; k < ringValues.size(); ++k)
        word |= (static_cast<std::uint32_t>(ringValues[k] - 1) & 0xFFu) << (2 * k);
    return word;
}

std::string pinsel_port0_text(std::uint32_t pinsel0, std::uint32_t pinsel1)
{
    return "\nPINSEL0|=" + hex(pinsel0) + ";\n" + "PINSEL1|=" + hex(pinsel1) + ";\n";
}

std::string pinsel_port1_text(std::uint32_t pinsel2) { return "\nPINSEL2|=" + hex(pinsel2) + ";\n"; }

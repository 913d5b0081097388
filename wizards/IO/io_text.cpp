#include "io_text.h"

#include "wizard_inthex.h"

std::uint32_t pinsel_word(const std::array<int, 16> &ringValues)
{
    std::uint32_t word = 0;
    for (unsigned k = 0; k < ringValues.size(); ++k)
        word |= (static_cast<std::uint32_t>(ringValues[k] - 1) & 0xFFu) << (2 * k);
    return word;
}

std::string pinsel_port0_text(std::uint32_t pinsel0, std::uint32_t pinsel1)
{
    return "\nPINSEL0|=" + wizard_inthex(pinsel0) + ";\n" + "PINSEL1|=" + wizard_inthex(pinsel1) + ";\n";
}

std::string pinsel_port1_text(std::uint32_t pinsel2) { return "\nPINSEL2|=" + wizard_inthex(pinsel2) + ";\n"; }

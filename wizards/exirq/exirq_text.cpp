#include "exirq_text.h"

#include "wizard_inthex.h"

ExirqWords exirq_words(const std::array<int, 4> &triggers)
{
    ExirqWords words;
    for (std::size_t n = 0; n < triggers.size(); ++n) {
        std::uint32_t mask = 1u << n;
        switch (triggers[n]) {
        case EXIRQ_HIGH_LEVEL: words.polar |= mask; break;
        case EXIRQ_FALLING_EDGE: words.mode |= mask; break;
        case EXIRQ_RISING_EDGE: words.mode |= mask; words.polar |= mask; break;
        default: break;
        }
    }
    return words;
}

std::string exirq_text(const ExirqWords &words)
{
    return "\nEXTMODE=" + wizard_inthex(words.mode) + ";" + "\nEXTPOLAR=" + wizard_inthex(words.polar) + ";\n";
}

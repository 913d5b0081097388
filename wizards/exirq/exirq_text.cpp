#include "exirq_text.h"

#include "inthex.h"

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

namespace {
std::string hex_text(std::uint32_t word)
{
    char text[100] = "";
    Inthex(static_cast<long>(word), text, sizeof text);
    return text;
}
}  // namespace

std::string exirq_text(const ExirqWords &words)
{
    return "\nEXTMODE=" + hex_text(words.mode) + ";" + "\nEXTPOLAR=" + hex_text(words.polar) + ";\n";
}

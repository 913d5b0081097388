#pragma once

#include <array>
#include <cstdint>
#include <string>

// Trigger items of each external interrupt's ring (the ring values).
enum ExirqTrigger {
    EXIRQ_LOW_LEVEL = 1,
    EXIRQ_HIGH_LEVEL = 2,
    EXIRQ_FALLING_EDGE = 3,
    EXIRQ_RISING_EDGE = 4,
};

struct ExirqWords {
    std::uint32_t mode = 0;   // bit n set: EINTn is edge-sensitive
    std::uint32_t polar = 0;  // bit n set: EINTn on high level or rising edge
};

// triggers[n] is the ring value of EINTn; a value outside 1..4 sets no bit.
ExirqWords exirq_words(const std::array<int, 4> &triggers);

// "\nEXTMODE=0xF;\nEXTPOLAR=0xF;\n", the words written by Inthex.
std::string exirq_text(const ExirqWords &words);

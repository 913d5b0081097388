#include "io_text.h"

#include <gtest/gtest.h>

namespace {

std::array<int, 16> allOnItem1()
{
    std::array<int, 16> values;
    values.fill(1);
    return values;
}

TEST(PinselWord, TwoBitsPerPinFromTheRingValue)
{
    struct Case {
        std::vector<std::pair<int, int>> pinValues;  // pin in the register, ring value
        std::uint32_t word;
    } cases[] = {
        {{}, 0},
        {{{15, 4}}, 0xC0000000u},       // the top pin's bits come out as the unsigned pattern
        {{{0, 2}, {1, 3}}, 0x9u},
        {{{15, 2}}, 0x40000000u},
        {{{0, 4}, {7, 3}, {15, 4}}, 0xC0008003u},
    };
    for (const auto &c : cases) {
        auto values = allOnItem1();
        for (auto [pin, value] : c.pinValues) values[pin] = value;
        EXPECT_EQ(pinsel_word(values), c.word);
    }
    std::array<int, 16> all4;
    all4.fill(4);
    EXPECT_EQ(pinsel_word(all4), 0xFFFFFFFFu);
}

TEST(PinselText, AssignmentsAsTheBoxesShowThem)
{
    EXPECT_EQ(pinsel_port0_text(0, 0), "\nPINSEL0|=0x0;\nPINSEL1|=0x0;\n");
    EXPECT_EQ(pinsel_port0_text(0xC0000000u, 0x9u), "\nPINSEL0|=0xC0000000;\nPINSEL1|=0x9;\n");
    EXPECT_EQ(pinsel_port1_text(0x40000000u), "\nPINSEL2|=0x40000000;\n");
    EXPECT_EQ(pinsel_port1_text(0xFFFFFFFFu), "\nPINSEL2|=0xFFFFFFFF;\n");
}

}  // namespace

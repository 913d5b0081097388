#include "exirq_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ExirqWords, TriggerBits)
{
    const struct {
        std::array<int, 4> triggers;  // EINT0..EINT3
        std::uint32_t mode, polar;
    } cases[] = {
        {{4, 4, 4, 4}, 0xF, 0xF},  // starting items
        {{1, 1, 1, 1}, 0x0, 0x0},
        {{2, 1, 1, 1}, 0x0, 0x1},
        {{1, 1, 1, 3}, 0x8, 0x0},
        {{3, 2, 4, 1}, 0x5, 0x6},
        {{1, 4, 1, 2}, 0x2, 0xA},
        {{0, 5, -1, 99}, 0x0, 0x0},  // not an item: no bit
    };
    for (const auto &c : cases) {
        auto words = exirq_words(c.triggers);
        EXPECT_EQ(words.mode, c.mode) << c.triggers[0] << c.triggers[1] << c.triggers[2] << c.triggers[3];
        EXPECT_EQ(words.polar, c.polar) << c.triggers[0] << c.triggers[1] << c.triggers[2] << c.triggers[3];
    }
}

TEST(ExirqText, RegisterLines)
{
    const struct {
        ExirqWords words;
        const char *text;
    } cases[] = {
        {{0xF, 0xF}, "\nEXTMODE=0xF;\nEXTPOLAR=0xF;\n"},
        {{0x0, 0x1}, "\nEXTMODE=0x0;\nEXTPOLAR=0x1;\n"},
        {{0x8, 0x0}, "\nEXTMODE=0x8;\nEXTPOLAR=0x0;\n"},
        {{0xA, 0x5}, "\nEXTMODE=0xA;\nEXTPOLAR=0x5;\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(exirq_text(c.words), c.text);
}

}  // namespace

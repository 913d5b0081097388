#include "pin_text.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::uint32_t wordWith(std::span<const PinLed> leds, const std::set<int> &lit)
{
    return port_word(leds, [&](int control) { return lit.count(control) != 0; });
}

TEST(PinLeds, EveryPinHasOneLed)
{
    struct Case {
        std::span<const PinLed> leds;
        int lowestBit;
    } cases[] = {{port0_leds(), 0}, {port1_leds(), 16}};
    for (const auto &c : cases) {
        std::set<int> bits, controls;
        for (const PinLed &led : c.leds) {
            bits.insert(led.bit);
            controls.insert(led.control);
        }
        EXPECT_EQ(bits.size(), c.leds.size());
        EXPECT_EQ(controls.size(), c.leds.size());
        EXPECT_EQ(*bits.begin(), c.lowestBit);
        EXPECT_EQ(*bits.rbegin(), 31);
    }
}

TEST(PortWord, LitLedsSetTheirPinBits)
{
    struct Case {
        bool port0;
        std::set<int> lit;
        std::uint32_t word;
    } cases[] = {
        {true, {}, 0},
        {true, {53}, 1u},             // P0.0
        {true, {24}, 0x08000000u},    // P0.27, out of order on the panel
        {true, {25}, 0x20000000u},    // P0.29
        {true, {22, 31}, 0x80400000u},
        {false, {}, 0},
        {false, {20}, 0x00010000u},   // P1.16
        {false, {5}, 0x80000000u},    // P1.31
    };
    for (const auto &c : cases)
        EXPECT_EQ(wordWith(c.port0 ? port0_leds() : port1_leds(), c.lit), c.word);
    std::set<int> all;
    for (int id = 22; id <= 53; ++id) all.insert(id);
    EXPECT_EQ(wordWith(port0_leds(), all), 0xFFFFFFFFu);
    for (int id = 5; id <= 20; ++id) all.insert(id);
    EXPECT_EQ(wordWith(port1_leds(), all), 0xFFFF0000u);
}

TEST(PortAssignment, HeadHexAndSemicolonWithoutLineEnd)
{
    EXPECT_EQ(port_assignment("IO0PIN=", 0, 1000), "IO0PIN=0x0;");
    EXPECT_EQ(port_assignment("IO1DIR=", 0x80000000u, 100), "IO1DIR=0x80000000;");
    EXPECT_EQ(port_assignment("IO0DIR=", 0x08000000u, 100), "IO0DIR=0x8000000;");
}

}  // namespace

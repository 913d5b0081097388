#include "pin_text.h"

#include "wizard_inthex.h"

#include <array>

namespace {

// The panel's ids are not in pin order on port 0.
constexpr std::array<PinLed, 32> kPort0{{
    {22, 31}, {23, 30}, {24, 27}, {25, 29}, {26, 28}, {27, 26}, {28, 24}, {29, 25}, {30, 23},
    {31, 22}, {32, 21}, {33, 20}, {34, 19}, {35, 18}, {36, 17}, {37, 16}, {38, 15}, {39, 14},
    {40, 13}, {41, 12}, {42, 11}, {43, 10}, {44, 9},  {45, 8},  {46, 7},  {47, 6},  {48, 5},
    {49, 4},  {50, 3},  {51, 2},  {52, 1},  {53, 0},
}};

constexpr std::array<PinLed, 16> kPort1{{
    {5, 31},  {6, 30},  {7, 29},  {8, 28},  {9, 27},  {10, 26}, {11, 25}, {12, 24},
    {13, 23}, {14, 22}, {15, 21}, {16, 20}, {17, 19}, {18, 18}, {19, 17}, {20, 16},
}};

}  // namespace

std::span<const PinLed> port0_leds() { return kPort0; }
std::span<const PinLed> port1_leds() { return kPort1; }

std::string port_assignment(const char *head, std::uint32_t word, std::size_t inthexLength)
{
    return head + wizard_inthex(word, inthexLength) + ";";
}

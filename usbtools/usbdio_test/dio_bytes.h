// Which controls make which bits of the digital I/O exchange.
#pragma once

#include <array>
#include <cstdint>

namespace usbdio {

inline constexpr int kSwitchesPerByte = 8;
// Switches of output bytes 0 to 3, the one for bit 7 first (control 37 is no switch of ours).
inline constexpr std::array<std::array<int, kSwitchesPerByte>, 4> kOutputSwitches = {{
    {21, 22, 23, 24, 25, 26, 27, 28},
    {29, 30, 31, 32, 33, 34, 35, 36},
    {38, 39, 40, 41, 42, 43, 44, 45},
    {46, 47, 48, 49, 50, 51, 52, 53},
}};
// LEDs of input bytes 0 and 1, the one for bit 7 first.
inline constexpr std::array<std::array<int, kSwitchesPerByte>, 2> kInputLeds = {{
    {5, 6, 7, 8, 9, 10, 11, 12},
    {13, 14, 15, 16, 17, 18, 19, 20},
}};

// The byte of eight switch states, the first in bit 7; any non-zero state is a 1.
std::uint8_t packSwitches(const std::array<int, kSwitchesPerByte> &states);

// The value for the LED at position 0 (bit 7) to 7 (bit 0) of a byte: 128 when its bit is set.
int ledValue(std::uint8_t byte, int position);

}  // namespace usbdio

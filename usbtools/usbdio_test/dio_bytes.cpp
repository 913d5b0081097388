#include "dio_bytes.h"

namespace usbdio {

std::uint8_t packSwitches(const std::array<int, kSwitchesPerByte> &states)
{
    unsigned byte = 0;
    for (int state : states) byte = (byte << 1) | (state != 0 ? 1u : 0u);
    return static_cast<std::uint8_t>(byte);
}

int ledValue(std::uint8_t byte, int position)
{
    return (byte >> (7 - position)) & 1 ? 128 : 0;
}

}  // namespace usbdio

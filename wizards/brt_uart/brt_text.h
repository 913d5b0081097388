// What the baud-rate generator wizard computes and writes.
#pragma once

#include <cstdint>
#include <string>

// The largest value the error display shows; it stands for a rate the generator cannot reach.
inline constexpr double kBrtErrorUnreachable = 4294967295.0;

struct BrtSetting {
    int reload;           // BRT: 256 minus the divider, negative when the rate is too low
    double errorPercent;  // how far the rate reached is from the rate asked for
};

// The reload value for a baud rate with a crystal frequency, counting the crystal divided by 12
// (twelveT) or undivided. A baud rate of 0 or a divider of 0 gives the reload 256, and a divider
// over 256 a negative reload; their error is kBrtErrorUnreachable.
BrtSetting brt_setting(std::uint32_t baud, std::uint32_t crystal, bool twelveT);

// The serial port set-up with that reload value.
std::string brt_uart_text(int reload, bool twelveT);

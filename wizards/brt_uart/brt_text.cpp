#include "brt_text.h"

BrtSetting brt_setting(std::uint32_t baud, std::uint32_t crystal, bool twelveT)
{
    // With a baud rate of 0 there is no divider; below 1 the generator cannot go fast enough,
    // above 256 not slow enough.
    std::uint32_t divider = 0;
    if (baud != 0) {
        double t = static_cast<double>(crystal) / baud;
        t = t / 32.0;
        if (twelveT) t = t / 12.0;
        t = t + 0.5;
        divider = static_cast<std::uint32_t>(t);  // at most 4294967295 / 32 + 0.5: always in range
    }
    BrtSetting setting{256 - static_cast<int>(divider), kBrtErrorUnreachable};
    // The register holds 8 bits: a divider above 256 is not what the generator divides by.
    if (divider != 0 && divider <= 256) {
        double reached = static_cast<double>(crystal) / divider / 32.0;
        if (twelveT) reached = reached / 12.0;
        setting.errorPercent = 100.0 * (reached - baud) / baud;
    }
    return setting;
}

std::string brt_uart_text(int reload, bool twelveT)
{
    return "SCON=0x50;\n" + ("BRT=" + std::to_string(reload)) +
           (twelveT ? ";\nAUXR=0x11;\nPCON=0x00;\nES=1;\nEA=1;\n" : ";\nAUXR=0x15;\nPCON=0x00;\nES=1;\nEA=1;\n");
}

// The pin level wizard and the pin direction wizard: one program built twice.
#pragma once

#include <cstddef>

// What differs between the two builds, apart from the texts of the panel.
struct PinVariant {
    const char *uirFile;
    const char *titleText;
    const char *port0Head;
    const char *port1Head;
    std::size_t inthexLength;
};

inline constexpr PinVariant kPinLevel{"pin_level.uir", "-brivale配套可扩展可编程多功能采集卡引脚值读取或输出",
                                      "IO0PIN=", "IO1PIN=", 1000};
inline constexpr PinVariant kPinDir{"pin_dir.uir", "-brivale配套可扩展可编程多功能采集卡引脚DIO方向", "IO0DIR=",
                                    "IO1DIR=", 100};

// Opens the panel of the variant as the program starts it. -1 on failure.
int pin_wizard_open(const PinVariant &variant, int argc, char *argv[]);

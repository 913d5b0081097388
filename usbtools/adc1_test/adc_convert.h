// Turning the board's A/D codes into values, and the pipe-1 messages of the A/D tool.
#pragma once

#include <array>
#include <cstdint>

// The code scaled by mode and range code (see adc_convert.cpp); unipolar 0 means the code is
// bipolar around 32768.
double Zelkor_DataCovert(std::uint8_t mode, std::uint8_t range, std::int8_t unipolar, std::uint32_t raw);

namespace adc1 {

using Message = std::array<unsigned char, 16>;

inline constexpr unsigned char kCommandSendCode = 0;
inline constexpr unsigned char kCommandSetOutputs = 1;

// The A/D code of the board's answer: byte 0 high, byte 1 low.
std::uint32_t adCode(const Message &answer);
// The value the tool shows for a code: mode 3, range code 4 (5000 full scale), unipolar.
double codeToValue(std::uint32_t code);
// The message that sets the digital outputs to the low 8 bits of value.
Message digitalOutputMessage(int value);

}  // namespace adc1

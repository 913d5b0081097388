#include "adc_convert.h"

namespace {

// Modes 1 and 2 scale by 2500 over the range code, each quotient truncated toward zero.
double fullScaleOfRange(int sign, std::uint8_t range) { return static_cast<double>(sign * 2500 / range); }

// Mode 3: range code 2 is the 10 V range, 4 the 5 V range; 0 for any other code.
double fullScaleOfMode3(std::uint8_t range) { return range == 2 ? 10000.0 : range == 4 ? 5000.0 : 0.0; }

}  // namespace

double Zelkor_DataCovert(std::uint8_t mode, std::uint8_t range, std::int8_t unipolar, std::uint32_t raw)
{
    const double code = raw;
    if (mode == 1 || mode == 2) {
        if (range == 0) return 0.0;  // no range to divide by
        if (unipolar != 0) return code / 65535.0 * fullScaleOfRange(1, range);
        if (raw >= 32768) return (code - 32768) / 32767.0 * fullScaleOfRange(1, range);
        return (32768 - code) / 32768.0 * fullScaleOfRange(-1, range);
    }
    if (mode == 3) {
        double scale = fullScaleOfMode3(range);
        if (unipolar != 0) return code / 65535.0 * scale;
        // A range code of neither 2 nor 4 leaves the fraction unscaled.
        if (raw >= 32768) return (code - 32768) / 32767.0 * (scale == 0.0 ? 1.0 : scale);
        return (32768 - code) / 32768.0 * (scale == 0.0 ? 1.0 : -scale);
    }
    return 0.0;
}

namespace adc1 {

std::uint32_t adCode(const Message &answer) { return answer[0] * 256u + answer[1]; }

double codeToValue(std::uint32_t code) { return Zelkor_DataCovert(3, 4, 1, code); }

Message digitalOutputMessage(int value)
{
    Message m{};
    m[0] = kCommandSetOutputs;
    m[1] = static_cast<unsigned char>(value & 0xFF);
    return m;
}

}  // namespace adc1

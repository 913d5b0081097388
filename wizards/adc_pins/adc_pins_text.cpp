#include "adc_pins_text.h"

std::string adc_pins_text(unsigned char analog_pins)
{
    return "P1ASF=" + std::to_string(analog_pins) + ";\n";
}

#pragma once

#include <string>

// The analog-function select register of port 1: bit n set makes P1.n an analog input.
// Written as decimal: "P1ASF=255;\n".
std::string adc_pins_text(unsigned char analog_pins);

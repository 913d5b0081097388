#include "adc_pins_text.h"

#include <gtest/gtest.h>

TEST(AdcPinsText, DecimalRegisterValue)
{
    const struct {
        unsigned char pins;
        const char *text;
    } cases[] = {
        {0x00, "P1ASF=0;\n"},
        {0x01, "P1ASF=1;\n"},
        {0x80, "P1ASF=128;\n"},
        {0xA5, "P1ASF=165;\n"},
        {0xFF, "P1ASF=255;\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(adc_pins_text(c.pins), c.text) << int(c.pins);
}

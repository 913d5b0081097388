#include "c51_pins_text.h"

#include <gtest/gtest.h>

namespace {

C51Wiring starting_wiring()
{
    C51Wiring w;
    w.lcd_cs = "P4^2";
    w.lcd_sid = "P4^0";
    w.lcd_sclk = "P4^1";
    w.hc595_sh_cp = "P4^2";
    w.hc595_st_cp = "P4^1";
    w.hc595_ds = "P4^0";
    w.ds18b20_dq = "P4^3";
    return w;
}

TEST(C51PinsText, StartingItems)
{
    EXPECT_EQ(c51_pins_text(starting_wiring()),
              "\n//12232控制IO定义；\n"
              "sbit CS=P4^2;\n"
              "sbit SID=P4^0;\n"
              "sbit SCLK=P4^1;\n"
              "//LED数码管连接情况：\n"
              "sbit HC595_SH_CP=P4^2;\n"
              "sbit HC595_ST_CP=P4^1;\n"
              "sbit HC595_DS=P4^0;\n"
              "//DS18B20温度传感器连接情况：\n"
              "sbit DQ =P4^3;\n");
}

// Each signal lands in its own declaration, whatever the others hold.
TEST(C51PinsText, EachSignalInItsDeclaration)
{
    const struct {
        std::string C51Wiring::*signal;
        const char *line;
    } cases[] = {
        {&C51Wiring::lcd_cs, "\nsbit CS=P0^5;\n"},
        {&C51Wiring::lcd_sid, "\nsbit SID=P0^5;\n"},
        {&C51Wiring::lcd_sclk, "\nsbit SCLK=P0^5;\n"},
        {&C51Wiring::hc595_sh_cp, "\nsbit HC595_SH_CP=P0^5;\n"},
        {&C51Wiring::hc595_st_cp, "\nsbit HC595_ST_CP=P0^5;\n"},
        {&C51Wiring::hc595_ds, "\nsbit HC595_DS=P0^5;\n"},
        {&C51Wiring::ds18b20_dq, "\nsbit DQ =P0^5;\n"},
    };
    for (const auto &c : cases) {
        auto wiring = starting_wiring();
        wiring.*c.signal = "P0^5";
        auto text = c51_pins_text(wiring);
        EXPECT_NE(text.find(c.line), std::string::npos) << c.line;
        EXPECT_EQ(text.find("P0^5"), text.rfind("P0^5")) << c.line;
    }
}

TEST(C51PinsText, DqOnFirstPinEndsTheText)
{
    auto wiring = starting_wiring();
    wiring.ds18b20_dq = "P0^0";
    auto text = c51_pins_text(wiring);
    const std::string last = "sbit DQ =P0^0;\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
}

TEST(C51PinItems, ThirtySixPinsInPortOrder)
{
    const auto &items = c51_pin_items();
    ASSERT_EQ(items.size(), 36u);
    const struct {
        std::size_t index;
        const char *label;
        const char *value;
    } cases[] = {
        {0, "P0_0", "P0^0"}, {7, "P0_7", "P0^7"}, {8, "P1_0", "P1^0"},
        {31, "P3_7", "P3^7"}, {32, "P4_0", "P4^0"}, {35, "P4_3", "P4^3"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(items[c.index].label, c.label) << c.index;
        EXPECT_EQ(items[c.index].value, c.value) << c.index;
    }
}

}  // namespace

#pragma once

#include <string>
#include <vector>

// One choosable pin: shown as "P1_3", written into C as "P1^3".
struct C51Pin {
    std::string label;
    std::string value;
};

// The pins every signal can be bound to: P0.0 to P3.7, then P4.0 to P4.3, in that order.
const std::vector<C51Pin> &c51_pin_items();

// The pin (value text, e.g. "P4^2") of each signal.
struct C51Wiring {
    std::string lcd_cs;
    std::string lcd_sid;
    std::string lcd_sclk;
    std::string hc595_sh_cp;
    std::string hc595_st_cp;
    std::string hc595_ds;
    std::string ds18b20_dq;
};

// The sbit declarations of the LCD, the 74HC595 display driver and the DS18B20 sensor.
std::string c51_pins_text(const C51Wiring &wiring);

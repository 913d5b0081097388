#include "c51_pins_text.h"

const std::vector<C51Pin> &c51_pin_items()
{
    static const std::vector<C51Pin> items = [] {
        struct Port {
            int number;
            int pins;
        };
        std::vector<C51Pin> made;
        for (Port port : {Port{0, 8}, Port{1, 8}, Port{2, 8}, Port{3, 8}, Port{4, 4}}) {
            for (int pin = 0; pin < port.pins; ++pin) {
                auto p = std::to_string(port.number), b = std::to_string(pin);
                made.push_back({"P" + p + "_" + b, "P" + p + "^" + b});
            }
        }
        return made;
    }();
    return items;
}

std::string c51_pins_text(const C51Wiring &w)
{
    // Each literal is followed by the pin of one signal; the text closes the last declaration.
    const struct {
        const char *literal;
        const std::string &pin;
    } pieces[] = {
        {"\n//12232控制IO定义；\nsbit CS=", w.lcd_cs},
        {";\nsbit SID=", w.lcd_sid},
        {";\nsbit SCLK=", w.lcd_sclk},
        {";\n//LED数码管连接情况：\nsbit HC595_SH_CP=", w.hc595_sh_cp},
        {";\nsbit HC595_ST_CP=", w.hc595_st_cp},
        {";\nsbit HC595_DS=", w.hc595_ds},
        {";\n//DS18B20温度传感器连接情况：\nsbit DQ =", w.ds18b20_dq},
    };
    std::string text;
    for (const auto &piece : pieces)
        text.append(piece.literal).append(piece.pin);
    return text + ";\n";
}

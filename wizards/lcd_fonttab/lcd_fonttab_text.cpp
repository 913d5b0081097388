#include "lcd_fonttab_text.h"

std::string lcd_font_table(std::string_view gbk_text)
{
    if (gbk_text.empty())
        return {};
    std::string table = "{";
    for (std::size_t i = 0; i < gbk_text.size(); ++i) {
        if (i > 0)
            table += ',';
        table += std::to_string(static_cast<unsigned char>(gbk_text[i]));
    }
    table += '}';
    return table;
}

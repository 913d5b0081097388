#pragma once

#include <string>
#include <string_view>

// The text as a C array initialiser of its code-page bytes: "AB" gives "{65,66}", "中" (GBK)
// gives "{214,208}". Bytes count as unsigned, 0 to 255. An empty text gives "" (nothing to show).
std::string lcd_font_table(std::string_view gbk_text);

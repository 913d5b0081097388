#include "lcd_fonttab_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

struct Case {
    std::string input;
    std::string table;
};

TEST(LcdFontTable, BytesAsUnsignedDecimals)
{
    const Case cases[] = {
        {"A", "{65}"},
        {"AB", "{65,66}"},
        {"中", "{214,208}"},          // GB2312 range: both bytes 161 or more
        {"丂", "{129,64}"},           // GBK beyond GB2312: a trail byte below 128
        {"A中 1", "{65,214,208,32,49}"},
        {"\xff\x80\x01", "{255,128,1}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lcd_font_table(c.input), c.table) << c.input;
}

TEST(LcdFontTable, SourceLiteralsAreGbk)
{
    EXPECT_EQ(std::string("中"), "\xd6\xd0");
}

TEST(LcdFontTable, EmptyTextGivesNothing)
{
    EXPECT_EQ(lcd_font_table(""), "");
}

// Two LCD lines of 14 bytes: 28 numbers, 27 commas, no blanks or line ends.
TEST(LcdFontTable, FullDisplay)
{
    std::string text = "液晶显示器第一行字符ABCD第二行内容";
    text.resize(28);
    auto table = lcd_font_table(text);
    EXPECT_EQ(std::count(table.begin(), table.end(), ','), 27);
    EXPECT_EQ(table.find_first_of(" \n\r"), std::string::npos);
    EXPECT_EQ(table.front(), '{');
    EXPECT_EQ(table.back(), '}');
}

// The longest input the program reads (99 bytes) stays under the 1,000-byte output buffer.
TEST(LcdFontTable, LongestInputFitsTheOutputBuffer)
{
    EXPECT_LT(lcd_font_table(std::string(99, '\xff')).size(), 1000u);
}

}  // namespace

#include "inthex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string hex(long n, long size = 32)
{
    char text[32] = "unset";
    Inthex(n, text, size);
    return text;
}

// The callers paste the text into C: it must read back as the 32-bit unsigned value.
TEST(Inthex, ValidCConstantOfThe32BitValue)
{
    for (long n : {0L, 1L, 30L, 255L, 0x1000L, 0x7FFFFFFFL, -1L, -2L, 0x80000000L, 0x123456789L}) {
        auto text = hex(n);
        ASSERT_EQ(text.substr(0, 2), "0x") << n;
        EXPECT_EQ(std::strtoul(text.c_str(), nullptr, 16), static_cast<unsigned long>(static_cast<std::uint32_t>(n))) << n;
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF", 2), std::string::npos) << text;
    }
}

TEST(Inthex, KnownValues)
{
    EXPECT_EQ(hex(30), "0x1E");
    EXPECT_EQ(hex(-1), "0xFFFFFFFF");
}

TEST(Inthex, BoundedCopy)
{
    EXPECT_EQ(hex(-1, 5), "0xFF");
    EXPECT_EQ(hex(30, 1), "");
    char keep[4] = "abc";
    Inthex(30, keep, 0);
    EXPECT_STREQ(keep, "abc");
    Inthex(30, nullptr, 10);
}

} // namespace

#include "runtime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

TEST(Text, StrToIntIsStrictAndLeavesTargetOnFailure)
{
    struct Case { const char *text; bool ok; int value; };
    const Case cases[] = {
        {"0", true, 0}, {"123", true, 123}, {"-45", true, -45}, {"+7", true, 7},
        {"2147483647", true, INT_MAX}, {"-2147483648", true, INT_MIN},
        {"2147483648", false, 0}, {"99999999999999999999", false, 0},
        {"", false, 0}, {"-", false, 0}, {"12a", false, 0}, {" 12", false, 0}, {"12 ", false, 0}, {"0x10", false, 0},
    };
    for (const auto &c : cases) {
        int value = 4242;
        EXPECT_EQ(StrToInt(c.text, &value), c.ok ? 1 : 0) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 4242) << c.text;
    }
}

TEST(Text, CompareStringsFoldsAsciiOnlyNeverTrailBytes)
{
    EXPECT_EQ(CompareStrings("Hello", 0, "hELLO", 0, 0), 0);
    EXPECT_NE(CompareStrings("Hello", 0, "hELLO", 0, 1), 0);
    EXPECT_EQ(CompareStrings("xxABC", 2, "abc", 0, 0), 0);
    EXPECT_LT(CompareStrings("abc", 0, "abd", 0, 0), 0);
    // GBK 0x81 0x41 and 0x81 0x61 are different characters: the trail byte must not be folded.
    EXPECT_NE(CompareStrings("\x81\x41", 0, "\x81\x61", 0, 0), 0);
    EXPECT_EQ(CompareStrings("整型A", 0, "整型a", 0, 0), 0);
}

TEST(Text, FmtAndStringLengthCountBytes)
{
    char buffer[32];
    EXPECT_EQ(Fmt(buffer, "%d", -130), 4);
    EXPECT_STREQ(buffer, "-130");
    EXPECT_EQ(StringLength("变量a"), 5);
}

TEST(Text, SplitPathAcceptsBothSeparators)
{
    char drive[8], dir[256], name[256];
    SplitPath("c:\\proj\\sub/zelkor.vlx", drive, dir, name);
    EXPECT_STREQ(drive, "c:");
    EXPECT_STREQ(dir, "\\proj\\sub/");
    EXPECT_STREQ(name, "zelkor.vlx");
    SplitPath("/home/u/项目.vlx", nullptr, dir, name);
    EXPECT_STREQ(dir, "/home/u/");
    EXPECT_STREQ(name, "项目.vlx");
    SplitPath("bare", nullptr, dir, name);
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(name, "bare");
}

// "運" and "誠" end in the byte of "\" in GBK: only a separator where a character starts counts.
TEST(Text, SplitPathKeepsCharactersWhoseSecondByteIsABackslash)
{
    struct Case { const char *path, *dir, *name; };
    const Case cases[] = {
        {"/home/u/運動.vlx", "/home/u/", "運動.vlx"},
        {"/home/u/運", "/home/u/", "運"},
        {"/home/誠/a.vlx", "/home/誠/", "a.vlx"},
        {"c:\\誠\\運動.vlx", "\\誠\\", "運動.vlx"},
        {"運動", "", "運動"},
    };
    ASSERT_EQ(std::string("運").back(), '\\');
    for (const auto &c : cases) {
        char dir[256], name[256];
        SplitPath(c.path, nullptr, dir, name);
        EXPECT_STREQ(dir, c.dir) << c.name;
        EXPECT_STREQ(name, c.name) << c.name;
    }
}

TEST(Text, GbkRoundTripsThroughUtf8)
{
    std::string gbk = "编译中,请稍候......";
    std::string utf8 = rt_gbk_to_utf8(gbk);
    EXPECT_EQ(utf8, "\xe7\xbc\x96\xe8\xaf\x91\xe4\xb8\xad,\xe8\xaf\xb7\xe7\xa8\x8d\xe5\x80\x99......");
    EXPECT_EQ(rt_utf8_to_gbk(utf8), gbk);
}

// Characters, unconvertible ones and cut ones, at every place of a long text convert as they
// do on their own.
TEST(Text, ConversionGivesTheSameCharactersWhereverTheyLie)
{
    struct Case {
        const char *what;
        std::string utf8, gbk;
    };
    const Case cases[] = {
        {"GBK characters", "\xE4\xB8\xAD" "\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
        {"outside GBK", "\xF0\x9F\x98\x80" "\xE4\xB8\xAD", "?\xD6\xD0"},
        {"not UTF-8", "\xFF" "\xE4\xB8\xAD", "?\xD6\xD0"},
        {"two outside GBK between two in it", "\xE4\xB8\xAD" "\xF0\x9F\x98\x80\xF0\x9F\x98\x80" "\xE6\x96\x87",
         "\xD6\xD0??\xCE\xC4"},
    };
    for (const Case &c : cases)
        for (std::size_t before = 0; before < 140; ++before) {
            std::string pad(before, 'a');
            EXPECT_EQ(rt_utf8_to_gbk(pad + c.utf8 + "b"), pad + c.gbk + "b") << c.what << " after " << before;
        }
    const Case back[] = {
        {"GBK characters", "\xE4\xB8\xAD" "\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
        {"not GBK", "?" "\xE4\xB8\xAD", "\xFF\xD6\xD0"},
        {"a lead byte before a control byte", "?\n" "\xE4\xB8\xAD", "\x81\n\xD6\xD0"},
    };
    for (const Case &c : back)
        for (std::size_t before = 0; before < 140; ++before) {
            std::string pad(before, 'a');
            EXPECT_EQ(rt_gbk_to_utf8(pad + c.gbk + "b"), pad + c.utf8 + "b") << c.what << " after " << before;
            EXPECT_EQ(rt_gbk_to_utf8(pad + c.gbk + "\xD6"), pad + c.utf8 + "?") << c.what << " cut, after " << before;
        }
}

}  // namespace

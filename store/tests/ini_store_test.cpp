// The in-memory store: puts, lookups, name order, escaping, bounded copies, typed values, copies.
#include "ini.h"
#include "store_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace store_test;

TEST(IniStore, PutReplacesAnExistingItemAndKeepsOneOfThatName)
{
    Store s;
    ASSERT_EQ(Ini_PutString(s, "A", "B", "x"), 0);
    ASSERT_EQ(Ini_PutString(s, "A", "B", "y"), 0);
    EXPECT_EQ(Ini_NumberOfItems(s, "A"), 1);
    EXPECT_EQ(get(s, "A", "B"), "y");
}

TEST(IniStore, ReplacedItemKeepsItsPlaceInAnUnsortedSection)
{
    Store s(0);
    Ini_PutString(s, "S", "c", "1");
    Ini_PutString(s, "S", "a", "2");
    Ini_PutString(s, "S", "b", "3");
    Ini_PutString(s, "S", "a", "4");
    EXPECT_EQ(item_names(s, "S"), (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_EQ(get(s, "S", "a"), "4");
}

// Items of one name twice (a read file may hold them) are all replaced by a put, at the place of
// the first in an unsorted section, in every kind of store; the halving search finds them all.
TEST(IniStore, APutReplacesEveryItemOfItsNameInEveryKindOfSection)
{
    struct Kind {
        const char *name;
        int sorting;
        bool index;
        std::vector<std::string> after;
    } kinds[] = {
        {"sorted", 1, false, {"a", "b", "k", "z"}},
        {"sorted with index", 1, true, {"a", "b", "k", "z"}},
        {"unsorted", 0, false, {"z", "k", "a", "b"}},
        {"unsorted with index", 0, true, {"z", "k", "a", "b"}},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        Store s(kind.sorting);
        Ini_SetDuplicateChecking(s, 0);
        for (const char *name : {"z", "k", "a", "K", "b", "k "})
            Ini_PutString(s, "S", name, name);
        if (kind.index) {
            ASSERT_EQ(Ini_SortInternally(s), 0);
        }
        Ini_SetDuplicateChecking(s, 1);
        ASSERT_EQ(Ini_PutString(s, "S", "k", "one"), 0);
        EXPECT_EQ(item_names(s, "S"), kind.after);
        EXPECT_EQ(get(s, "S", "K"), "one");
        for (const char *name : {"a", "b", "z"})
            EXPECT_EQ(get(s, "S", name), name);
        EXPECT_EQ(Ini_RemoveItem(s, "S", "k"), 1);
        EXPECT_EQ(Ini_ItemExists(s, "S", "k"), 0);
        EXPECT_EQ(Ini_NumberOfItems(s, "S"), 3);
    }
}

TEST(IniStore, NamesDifferingInCaseOrSurroundingBlanksAreTheSame)
{
    Store s;
    Ini_PutString(s, "KEIL", "Keil_Directory", "/usr/bin");
    for (const char *sec : {"keil", "  keil\t", "KeIl"}) {
        EXPECT_EQ(Ini_SectionExists(s, sec), 1) << sec;
        EXPECT_EQ(get(s, sec, " keil_directory "), "/usr/bin") << sec;
    }
    char *n;
    ASSERT_EQ(Ini_NthSectionName(s, 1, &n), 1);
    EXPECT_STREQ(n, "KEIL");
    Ini_PutString(s, " \tkeil ", "KEIL_DIRECTORY", "other");
    EXPECT_EQ(Ini_NumberOfSections(s), 1);
    EXPECT_EQ(Ini_NumberOfItems(s, "keil"), 1);
}

TEST(IniStore, SortedStoreOrdersSectionsAsTextNotNumbers)
{
    Store s;
    for (const char *sec : {"210", "130", "1010"})
        Ini_PutString(s, sec, "k", "v");
    EXPECT_EQ(section_names(s), (std::vector<std::string>{"1010", "130", "210"}));
}

TEST(IniStore, NameOrderPutsDoubleByteCharactersAfterSingleBytesAndPrefixesFirst)
{
    Store s;
    for (const char *sec : {"中", "ab", "a", "z", "_", "B"})
        Ini_PutString(s, sec, "k", "v");
    // '_' (0x5F) orders after the folded letters A..Z; "中" after every single byte.
    EXPECT_EQ(section_names(s), (std::vector<std::string>{"a", "ab", "B", "z", "_", "中"}));
}

TEST(IniStore, DoubleByteCharactersAreNotCaseFolded)
{
    // The trail bytes 'a' and 'A' of two different characters must keep them apart.
    Store s;
    Ini_PutString(s, "S", "\x81\x61", "1");
    Ini_PutString(s, "S", "\x81\x41", "2");
    EXPECT_EQ(Ini_NumberOfItems(s, "S"), 2);
    EXPECT_EQ(get(s, "S", "\x81\x61"), "1");
    EXPECT_EQ(get(s, "S", "\x81\x41"), "2");
}

TEST(IniStore, BoundedCopyNeverSplitsADoubleByteCharacter)
{
    Store s;
    Ini_PutString(s, "A", "six", "abcdef");
    Ini_PutString(s, "A", "gbk", "ab中d");
    EXPECT_EQ(get(s, "A", "six", 4), "abc");
    EXPECT_EQ(get(s, "A", "gbk", 4), "ab");
    EXPECT_EQ(get(s, "A", "gbk", 5), "ab中");
    EXPECT_EQ(get(s, "A", "six", 1), "");
}

TEST(IniStore, MissingSectionOrItemGivesEmptyBufferAndZero)
{
    Store s;
    Ini_PutString(s, "A", "B", "x");
    char buf[8] = "junk";
    EXPECT_EQ(Ini_GetStringIntoBuffer(s, "A", "C", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    strcpy(buf, "junk");
    EXPECT_EQ(Ini_GetStringIntoBuffer(s, "Q", "B", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

TEST(IniStore, NthItemNameOutsideOneToCountReturnsZeroAndLeavesTheName)
{
    Store s;
    Ini_PutString(s, "A", "x", "1");
    Ini_PutString(s, "A", "y", "2");
    char *name = nullptr;
    EXPECT_EQ(Ini_NthItemName(s, "A", 0, &name), 0);
    EXPECT_EQ(Ini_NthItemName(s, "A", 3, &name), 0);
    EXPECT_EQ(Ini_NthItemName(s, "missing", 1, &name), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(Ini_NthItemName(s, "A", 2, &name), 1);
    EXPECT_STREQ(name, "y");
    EXPECT_EQ(Ini_NthItemName(s, "A", 1, nullptr), INI_ERR_NULL_ARGUMENT);
}

struct EscapeCase {
    const char *text;
    const char *stored;
};

class Escaping : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, StoresTheEscapedFormAndDecodesBack)
{
    Store s;
    ASSERT_EQ(Ini_PutString(s, "A", "B", GetParam().text), 0);
    EXPECT_EQ(raw(s, "A", "B"), GetParam().stored);
    EXPECT_EQ(get(s, "A", "B"), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    IniStore, Escaping,
    ::testing::Values(EscapeCase{"q\"b\\t\tc\rl\ns\x01", "q\\\"b\\\\t\\tc\\rl\\ns\\x01"},
                      EscapeCase{"\x1f\x7f", "\\x1f\\x7f"},
                      EscapeCase{"中文\"", "中文\\\""},
                      // 0x5C is a trail byte here: it belongs to the character and is not doubled
                      EscapeCase{"\x95\x5c", "\x95\x5c"},
                      EscapeCase{"plain = ; [x]", "plain = ; [x]"},
                      // a lead byte with no trail after it is written as a number
                      EscapeCase{"a\xd6", "a\\xd6"}, EscapeCase{"\xd6\n", "\\xd6\\n"},
                      EscapeCase{"\xd6\"", "\\xd6\\\""}, EscapeCase{"", ""}));

struct DecodeCase {
    const char *stored;
    const char *decoded;
};

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, RawStringsDecodeByTheEscapeRules)
{
    Store s;
    Ini_PutRawString(s, "A", "B", GetParam().stored);
    EXPECT_EQ(get(s, "A", "B"), GetParam().decoded);
}

INSTANTIATE_TEST_SUITE_P(IniStore, Decoding,
                         ::testing::Values(DecodeCase{"a\\qb", "aqb"}, DecodeCase{"end\\", "end"},
                                           DecodeCase{"\\x4A\\x4b", "JK"}, DecodeCase{"\\xg1", "xg1"},
                                           DecodeCase{"\\x4", "x4"}, DecodeCase{"\\\"\\\\", "\"\\"},
                                           DecodeCase{"中\\n", "中\n"}));

TEST(IniStore, NullTextPutsAnEmptyValue)
{
    Store s;
    EXPECT_EQ(Ini_PutString(s, "A", "B", nullptr), 0);
    EXPECT_EQ(Ini_PutRawString(s, "A", "C", nullptr), 0);
    EXPECT_EQ(get(s, "A", "B"), "");
    EXPECT_EQ(get(s, "A", "C"), "");
}

TEST(IniStore, RemoveSectionClearsTheLastFoundCache)
{
    Store s;
    Ini_PutString(s, "A", "B", "x");
    EXPECT_EQ(get(s, "A", "B"), "x");  // A is now the cached section
    EXPECT_EQ(Ini_RemoveSection(s, "a"), 1);
    EXPECT_EQ(Ini_RemoveSection(s, "A"), 0);
    EXPECT_EQ(Ini_SectionExists(s, "A"), 0);
    EXPECT_EQ(get(s, "A", "B"), "<rc 0:>");
    Ini_PutString(s, "A", "C", "y");
    EXPECT_EQ(Ini_NumberOfItems(s, "A"), 1);
}

TEST(IniStore, RemoveItemRemovesEveryItemOfThatName)
{
    Store s(0);
    Ini_SetDuplicateChecking(s, 0);
    Ini_PutString(s, "A", "k", "1");
    Ini_PutString(s, "A", "k", "2");
    Ini_PutString(s, "A", "j", "3");
    EXPECT_EQ(Ini_NumberOfItems(s, "A"), 3);
    EXPECT_EQ(Ini_RemoveItem(s, "A", "K"), 1);
    EXPECT_EQ(item_names(s, "A"), std::vector<std::string>{"j"});
    EXPECT_EQ(Ini_RemoveItem(s, "A", "k"), 0);
    EXPECT_EQ(Ini_SetDuplicateChecking(s, 1), 0);
    EXPECT_EQ(Ini_SetDuplicateChecking(s, 1), 1);
}

TEST(IniStore, InternalIndexKeepsInsertionOrderAndFindsEverything)
{
    Store s(0);
    const std::vector<std::string> order{"z", "m", "a", "q", "b"};
    for (auto &n : order)
        Ini_PutString(s, n.c_str(), "k", n.c_str());
    ASSERT_EQ(Ini_SortInternally(s), 0);
    Ini_PutString(s, "c", "k", "c");
    Ini_PutString(s, "a", "j", "aj");
    EXPECT_EQ(section_names(s), (std::vector<std::string>{"z", "m", "a", "q", "b", "c"}));
    EXPECT_EQ(item_names(s, "a"), (std::vector<std::string>{"k", "j"}));
    for (auto n : {"z", "m", "a", "q", "b", "c"})
        EXPECT_EQ(get(s, n, "k"), n);
    EXPECT_EQ(get(s, "A", "J"), "aj");
    Ini_RemoveSection(s, "m");
    EXPECT_EQ(Ini_SectionExists(s, "m"), 0);
    EXPECT_EQ(get(s, "q", "k"), "q");
    Ini_DisableInternalSorting(s);
    EXPECT_EQ(get(s, "q", "k"), "q");
}

// Lookups remember where names were found. Once sections are removed, moved or put in front, a
// remembered place may hold another section, or the second of two sections or items of one name
// (a file may hold them): every lookup still gives the first of its name, sorted or indexed.
TEST(IniStore, LookupsAfterTheStoreChangesFindTheFirstSectionAndItemOfTheirName)
{
    TempDir dir;
    const std::string path = dir.file("twice.ini");
    spit(path, "[a]\r\nx = \"a.x\"\r\ny = \"a.y\"\r\n\r\n"
               "[b]\r\nx = \"b.x\"\r\ny = \"b.y\"\r\n\r\n"
               "[b]\r\nx = \"b2.x\"\r\ny = \"b2.y\"\r\n\r\n"
               "[c]\r\nw = \"c.w\"\r\ny = \"c.y\"\r\n\r\n"
               "[e]\r\ny = \"e.y1\"\r\ny = \"e.y2\"\r\n\r\n");
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "sorted");
        Store s;
        ASSERT_EQ(Ini_ReadFromFile(s, path.c_str()), 0);
        if (indexed) {
            ASSERT_EQ(Ini_SortInternally(s), 0);
        }
        EXPECT_EQ(get(s, "c", "y"), "c.y");   // y found second in c, where e holds its second y
        EXPECT_EQ(get(s, "e", "y"), "e.y1");
        EXPECT_EQ(get(s, "b", "y"), "b.y");
        EXPECT_EQ(get(s, "a", "x"), "a.x");
        EXPECT_EQ(Ini_RemoveSection(s, "a"), 1);  // the first b's place now holds the second b
        EXPECT_EQ(get(s, "c", "w"), "c.w");
        EXPECT_EQ(get(s, "b", "y"), "b.y");
        EXPECT_EQ(get(s, "a", "x"), "<rc 0:>");
        EXPECT_EQ(Ini_RemoveSection(s, "b"), 1);
        EXPECT_EQ(get(s, "c", "w"), "c.w");
        EXPECT_EQ(get(s, "b", "y"), "b2.y");
        Ini_PutString(s, "0", "y", "0.y");  // every other section one place on
        EXPECT_EQ(get(s, "c", "y"), "c.y");
        EXPECT_EQ(get(s, "e", "y"), "e.y1");
        EXPECT_EQ(get(s, "b", "x"), "b2.x");
        const char *from[] = {"c"}, *to[] = {"a"};
        ASSERT_EQ(Ini_MoveSectionsAsStrings(s, from, to, 1, 0, 100), 0);
        EXPECT_EQ(get(s, "a", "w"), "c.w");
        EXPECT_EQ(get(s, "c", "w"), "<rc 0:>");
        EXPECT_EQ(get(s, "e", "y"), "e.y1");
        EXPECT_EQ(get(s, "0", "y"), "0.y");
    }
}

TEST(IniStore, SortAndDisableSorting)
{
    Store s(0);
    for (auto n : {"c", "a", "b"}) {
        Ini_PutString(s, n, "z", "1");
        Ini_PutString(s, n, "y", "2");
    }
    EXPECT_EQ(section_names(s), (std::vector<std::string>{"c", "a", "b"}));
    Ini_Sort(s);
    EXPECT_EQ(section_names(s), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(item_names(s, "a"), (std::vector<std::string>{"y", "z"}));
    Ini_PutString(s, "ab", "x", "1");
    EXPECT_EQ(section_names(s), (std::vector<std::string>{"a", "ab", "b", "c"}));
    Ini_DisableSorting(s);
    Ini_PutString(s, "0", "x", "1");
    EXPECT_EQ(section_names(s).back(), "0");
    EXPECT_EQ(get(s, "b", "y"), "2");
}

TEST(IniStore, TypedPutsAreUnquotedAndReadStrictly)
{
    Store s;
    Ini_PutInt(s, "N", "i", -42);
    Ini_PutUInt(s, "N", "u", 4000000000u);
    Ini_PutDouble(s, "N", "d", 0.1);
    Ini_PutBoolean(s, "N", "t", 1);
    Ini_PutBoolean(s, "N", "f", 0);
    EXPECT_EQ(raw(s, "N", "i"), "-42");
    EXPECT_EQ(raw(s, "N", "u"), "4000000000");
    EXPECT_EQ(raw(s, "N", "d"), "0.1");
    EXPECT_EQ(raw(s, "N", "t"), "True");
    EXPECT_EQ(raw(s, "N", "f"), "False");
    int i = 0;
    unsigned u = 0;
    double d = 0;
    int b = -1;
    EXPECT_EQ(Ini_GetInt(s, "N", "i", &i), 1);
    EXPECT_EQ(i, -42);
    EXPECT_EQ(Ini_GetUInt(s, "N", "u", &u), 1);
    EXPECT_EQ(u, 4000000000u);
    EXPECT_EQ(Ini_GetDouble(s, "N", "d", &d), 1);
    EXPECT_EQ(d, 0.1);
    EXPECT_EQ(Ini_GetBoolean(s, "N", "f", &b), 1);
    EXPECT_EQ(b, 0);
}

struct NumberCase {
    const char *text;
    int int_rc;
    int uint_rc;
    int double_rc;
};

class StrictNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(StrictNumbers, WholeTextMustConvert)
{
    Store s;
    Ini_PutString(s, "N", "v", GetParam().text);
    int i = 7;
    unsigned u = 7;
    double d = 7;
    EXPECT_EQ(Ini_GetInt(s, "N", "v", &i), GetParam().int_rc);
    EXPECT_EQ(Ini_GetUInt(s, "N", "v", &u), GetParam().uint_rc);
    EXPECT_EQ(Ini_GetDouble(s, "N", "v", &d), GetParam().double_rc);
    if (GetParam().int_rc != 1) {
        EXPECT_EQ(i, 7);
    }
}

INSTANTIATE_TEST_SUITE_P(IniStore, StrictNumbers,
                         ::testing::Values(NumberCase{" 12 ", 1, 1, 1}, NumberCase{"+5", 1, 1, 1},
                                           NumberCase{"-5", 1, -5022, 1}, NumberCase{"12a", -5021, -5022, -5023},
                                           NumberCase{"1.5", -5021, -5022, 1}, NumberCase{"", 0, 0, -5023},
                                           NumberCase{"   ", 0, 0, -5023},
                                           NumberCase{"2147483648", -5021, 1, 1},
                                           NumberCase{"99999999999", -5021, -5022, 1},
                                           NumberCase{"1e999", -5021, -5022, -5023}));

TEST(IniStore, InfinityWordsAndBooleansIgnoreCase)
{
    Store s;
    Ini_PutString(s, "N", "a", "inf");
    Ini_PutString(s, "N", "b", "-INF");
    Ini_PutString(s, "N", "c", "tRuE");
    Ini_PutString(s, "N", "d", "yes");
    double d = 0;
    int b = 0;
    EXPECT_EQ(Ini_GetDouble(s, "N", "a", &d), 1);
    EXPECT_TRUE(std::isinf(d) && d > 0);
    EXPECT_EQ(Ini_GetDouble(s, "N", "b", &d), 1);
    EXPECT_TRUE(std::isinf(d) && d < 0);
    EXPECT_EQ(Ini_GetBoolean(s, "N", "c", &b), 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(Ini_GetBoolean(s, "N", "d", &b), INI_ERR_NOT_A_BOOLEAN);
    EXPECT_EQ(Ini_GetBoolean(s, "N", "missing", &b), 0);
}

TEST(IniStore, SixtyFourBitReads)
{
    Store s;
    Ini_PutString(s, "N", "big", "9223372036854775807");
    Ini_PutString(s, "N", "ubig", "18446744073709551615");
    long long v = 0;
    unsigned long long uv = 0;
    EXPECT_EQ(Ini_GetInt64(s, "N", "big", &v), 1);
    EXPECT_EQ(v, 9223372036854775807LL);
    EXPECT_EQ(Ini_GetUInt64(s, "N", "ubig", &uv), 1);
    EXPECT_EQ(uv, 18446744073709551615ULL);
    EXPECT_EQ(Ini_GetInt64(s, "N", "ubig", &v), INI_ERR_NOT_AN_INT);
}

TEST(IniStore, DataRoundTripsThroughPrintableText)
{
    Store s;
    for (long size : {0L, 1L, 2L, 3L, 4L, 255L}) {
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        for (long i = 0; i < size; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(255 - i * 7);
        ASSERT_EQ(Ini_PutData(s, "D", "b", bytes.data(), size), 0);
        std::string text = raw(s, "D", "b");
        EXPECT_EQ(text.size(), static_cast<size_t>(size / 3 * 4 + (size % 3 ? size % 3 + 1 : 0)));
        for (char c : text)
            EXPECT_TRUE(c >= '0' && c < '0' + 64) << size;
        void *out = nullptr;
        long n = -1;
        ASSERT_EQ(Ini_GetData(s, "D", "b", &out, &n), 1);
        EXPECT_EQ(std::vector<unsigned char>(static_cast<unsigned char *>(out), static_cast<unsigned char *>(out) + n),
                  bytes);
        std::free(out);
    }
    // 0xC1 0x02 0x7F: top bits 11 00 01 -> '0' + 0x31, then the low six bits of each byte
    unsigned char three[] = {0xC1, 0x02, 0x7F};
    Ini_PutData(s, "D", "c", three, 3);
    EXPECT_EQ(raw(s, "D", "c"), std::string() + char('0' + 0x31) + char('0' + 1) + char('0' + 2) + char('0' + 0x3F));
}

TEST(IniStore, CopiesAndPointers)
{
    Store s;
    Ini_PutString(s, "A", "B", "a\tb");
    char *copy = nullptr;
    EXPECT_EQ(Ini_GetStringCopy(s, "A", "B", &copy), 1);
    EXPECT_STREQ(copy, "a\tb");
    std::free(copy);
    EXPECT_EQ(Ini_GetRawStringCopy(s, "A", "B", &copy), 1);
    EXPECT_STREQ(copy, "a\\tb");
    std::free(copy);
    EXPECT_EQ(Ini_GetStringCopy(s, "A", "X", &copy), 0);
    EXPECT_EQ(copy, nullptr);
    char buf[3];
    EXPECT_EQ(Ini_GetRawStringIntoBuffer(s, "A", "B", buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "a\\");
    char *p = nullptr;
    EXPECT_EQ(Ini_GetPointerToString(s, "A", "B", &p), 1);
    EXPECT_STREQ(p, "a\tb");
}

TEST(IniStore, CopySectionCopiesItemsAsRawQuotedStrings)
{
    Store from, to;
    Ini_PutString(from, "S", "a", "x\ny");
    Ini_PutInt(from, "S", "n", 5);
    Ini_PutString(from, "T", "b", "2");
    Ini_PutString(to, "S", "old", "gone?");
    EXPECT_EQ(Ini_CopySection(from, "S", to, 0), 0);
    EXPECT_EQ(item_names(to, "S"), (std::vector<std::string>{"a", "n", "old"}));
    EXPECT_EQ(get(to, "S", "a"), "x\ny");
    EXPECT_EQ(Ini_SectionExists(to, "T"), 0);
    EXPECT_EQ(Ini_CopySection(from, nullptr, to, 1), 0);
    EXPECT_EQ(item_names(to, "S"), (std::vector<std::string>{"a", "n"}));
    EXPECT_EQ(get(to, "T", "b"), "2");
    EXPECT_EQ(Ini_CopySection(from, nullptr, from, 1), 0);
    EXPECT_EQ(Ini_NumberOfSections(from), 2);
}

TEST(IniStore, CopySectionExCopiesIntoADifferentlyNamedSection)
{
    Store s;
    Ini_PutString(s, "130", "zelkor_parameter_1", "P1");
    Ini_PutString(s, "210", "zelkor_parameter_9", "old");
    EXPECT_EQ(Ini_CopySectionEx(s, "130", s, "210", 1), 0);
    EXPECT_EQ(item_names(s, "210"), std::vector<std::string>{"zelkor_parameter_1"});
    EXPECT_EQ(get(s, "210", "zelkor_parameter_1"), "P1");
    EXPECT_EQ(get(s, "130", "zelkor_parameter_1"), "P1");
}

TEST(IniStore, NullHandlesAreRefused)
{
    char *n;
    char buf[4];
    EXPECT_EQ(Ini_NumberOfSections(nullptr), INI_ERR_NULL_ARGUMENT);
    EXPECT_EQ(Ini_LineOfLastAccess(nullptr), INI_ERR_NULL_ARGUMENT);
    EXPECT_EQ(Ini_PutString(nullptr, "a", "b", "c"), INI_ERR_NULL_ARGUMENT);
    EXPECT_EQ(Ini_NthSectionName(nullptr, 1, &n), INI_ERR_NULL_ARGUMENT);
    EXPECT_EQ(Ini_GetStringIntoBuffer(nullptr, "a", "b", buf, 4), INI_ERR_NULL_ARGUMENT);
    Ini_Dispose(nullptr);
    Store s;
    EXPECT_EQ(Ini_LineOfLastAccess(s), -1);
}

}  // namespace

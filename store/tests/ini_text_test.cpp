// The text format: bytes written, lines read, long values, comments, the comment-less release, and
// the write-through-a-temporary-file protocol with its failure paths.
#include "ini.h"
#include "private_mounts.h"
#include "store_test_util.h"
#include "test_child.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <optional>
#include <vector>


namespace {

using namespace store_test;

// A script of lines for Ini_ReadGeneric. The cursor next counts the lines already handed out, so
// it is both the index of the next line and, once raised, the 1-based number of the line just
// given.
struct Lines {
    std::vector<std::string> lines;
    size_t next = 0;
};

// Hands one line to the store per call. Running out is not an error: end is set to 1, line and
// number stay as they were, and the result is 0 as for a line.
int feed_line(void *data, char *line, int *end, int *number)
{
    auto *l = static_cast<Lines *>(data);
    if (l->next == l->lines.size()) {
        *end = 1;
        return 0;
    }
    // The size includes the closing NUL, so line must have room for INI_MAX_LINE_LENGTH + 1 bytes;
    // a longer script line would be cut here.
    snprintf(line, INI_MAX_LINE_LENGTH + 1, "%s", l->lines[l->next].c_str());
    *number = static_cast<int>(++l->next);
    return 0;
}

// Reads bytes through a file, the way every store is read.
void read_bytes(IniText s, const std::string &bytes)
{
    TempDir dir;
    spit(dir.file("in.ini"), bytes);
    // A fatal assertion in a helper leaves the helper alone: after a failed read the calling test
    // goes on and its own checks run against whatever s holds.
    ASSERT_EQ(Ini_ReadFromFile(s, dir.file("in.ini").c_str()), 0);
}

// Tells by writing the store out and searching the text. The search covers the whole text and
// expects the value in one piece, so it suits values of at most 80 bytes under an item name that
// is not the tail of another.
bool quoted(IniText s, const char *sec, const char *item)
{
    // A quoted item is written back with quotes around its value.
    std::string text = written(s);
    return text.find(std::string(item) + " = \"" + raw(s, sec, item) + "\"") != std::string::npos;
}

// ------------------------------------------------------------------ writing

TEST(IniText, OneItemIsThreeLinesOfSixteenBytes)
{
    Store s;
    Ini_PutString(s, "A", "B", "x");
    EXPECT_EQ(written(s), "[A]\r\nB = \"x\"\r\n\r\n");
    EXPECT_EQ(written(s).size(), 16u);
}

TEST(IniText, EmptyStoreWritesZeroBytesAndEmptyFileAddsNothing)
{
    TempDir dir;
    Store s;
    ASSERT_EQ(Ini_WriteToFile(s, dir.file("e.ini").c_str()), 0);
    EXPECT_EQ(fs::file_size(dir.file("e.ini")), 0u);
    ASSERT_EQ(Ini_ReadFromFile(s, dir.file("e.ini").c_str()), 0);
    // An empty file is a valid store without sections, so reading it succeeds and adds none.
    EXPECT_EQ(Ini_NumberOfSections(s), 0);
}

TEST(IniText, TypedItemsAreWrittenBare)
{
    Store s;
    Ini_PutInt(s, "N", "i", 7);
    Ini_PutBoolean(s, "N", "t", 1);
    // Strings are written in quotes, integers and booleans without them; a true boolean is spelled
    // True. Reading depends on this difference to write an item back in the form it had.
    EXPECT_EQ(written(s), "[N]\r\ni = 7\r\nt = True\r\n\r\n");
}

// A value and the byte lengths of the pieces it must be written in, in order. The lengths must add
// up to the size of the value, since the test cuts its expected lines with them.
struct PieceCase {
    std::string value;
    std::vector<size_t> pieces;
};

class LongValues : public ::testing::TestWithParam<PieceCase> {};

// Builds the expected text from the piece lengths, compares it byte for byte, then reads it back.
// For 81 bytes the lines are "B Line0001" with 80 bytes and "B Line0002" with 1; after reading
// there must be a single item B again.
TEST_P(LongValues, AreWrittenInPiecesAndJoinedOnReading)
{
    const PieceCase &c = GetParam();
    Store s;
    Ini_PutRawString(s, "A", "B", c.value.c_str());
    std::string expected = "[A]\r\n";
    // A value that fits in one piece keeps its plain item name; the " Line" suffix appears from
    // two pieces on.
    if (c.pieces.size() == 1) {
        expected += "B = \"" + c.value + "\"\r\n";
    } else {
        size_t at = 0;
        for (size_t k = 0; k < c.pieces.size(); ++k) {
            char name[32];
            snprintf(name, sizeof name, "B Line%04zu", k + 1);
            expected += std::string(name) + " = \"" + c.value.substr(at, c.pieces[k]) + "\"\r\n";
            at += c.pieces[k];
        }
    }
    expected += "\r\n";
    std::string text = written(s);
    EXPECT_EQ(text, expected);
    Store back;
    read_bytes(back, text);
    // Checks the names as well as the value: a reader that left the pieces as items of their own
    // would show "B Line0001" here.
    EXPECT_EQ(item_names(back, "A"), std::vector<std::string>{"B"});
    EXPECT_EQ(raw(back, "A", "B"), c.value);
}

// The piece lengths in the cases below count two bytes for each character, as in GBK: 40
// characters are 80 bytes.
std::string gbk_run(size_t chars) // "中" repeated
{
    std::string s;
    for (size_t i = 0; i < chars; ++i)
        s += "中";
    return s;
}

// A piece holds at most 80 bytes and does not split a two-byte character. With "a" and 40
// characters (81 bytes) the byte at index 79 is a lead byte, so the first piece stops at 79 and
// the last character's 2 bytes follow. With 41 characters (82 bytes) a character ends exactly at
// 80, so the split is 80 and 2.
INSTANTIATE_TEST_SUITE_P(
    IniText, LongValues,
    ::testing::Values(PieceCase{std::string(80, 'a'), {80}}, PieceCase{std::string(81, 'a'), {80, 1}},
                      PieceCase{std::string(160, 'b'), {80, 80}}, PieceCase{std::string(161, 'b'), {80, 80, 1}},
                      // the 80th byte would be a lead byte: the piece takes 79
                      PieceCase{"a" + gbk_run(40), {79, 2}},
                      PieceCase{gbk_run(41), {80, 2}}));

TEST(IniText, PieceNumbersGrowPastFourDigits)
{
    Store s;
    // 800001 bytes make 10000 full pieces and one of a single byte, so the last is number 10001.
    // Four digits are the least width of the number, not its limit.
    std::string v(80 * 10000 + 1, 'v');
    Ini_PutRawString(s, "A", "B", v.c_str());
    std::string text = written(s);
    EXPECT_NE(text.find("B Line9999 = "), std::string::npos);
    EXPECT_NE(text.find("B Line10001 = \"v\""), std::string::npos);
    Store back;
    read_bytes(back, text);
    // The joined value must equal the original, so five-digit pieces have to be recognised and put
    // in their place after the four-digit ones.
    EXPECT_EQ(raw(back, "A", "B"), v);
}

TEST(IniText, LinesThatCouldNotBeReadBackWholeAreRefused)
{
    TempDir dir;
    spit(dir.file("t.ini"), "old");
    Store s;
    // With its two brackets this header would be 256 bytes, one more than the 255 the reader keeps
    // of a line; the closing bracket would be lost, and the section with it.
    Ini_PutString(s, std::string(254, 's').c_str(), "k", "v");
    EXPECT_EQ(Ini_WriteToFile(s, dir.file("t.ini").c_str()), INI_ERR_IO);
    EXPECT_EQ(slurp(dir.file("t.ini")), "old");
    // The refusal must leave no temporary file behind, and the old target must still hold its
    // contents.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.ini"});
    Store ok;
    // The largest lines that still fit. The header is 253 + 2 = 255 bytes. The 200-byte value goes
    // out as 80, 80 and 40, and a full piece line is 160 for the name, 9 for " Line0001", 3 for
    // the separator, 2 quotes and 80 of value: 254.
    Ini_PutString(ok, std::string(253, 's').c_str(), std::string(160, 'k').c_str(), std::string(200, 'v').c_str());
    EXPECT_EQ(Ini_WriteToFile(ok, dir.file("t.ini").c_str()), 0);
    Store back;
    ASSERT_EQ(Ini_ReadFromFile(back, dir.file("t.ini").c_str()), 0);
    EXPECT_EQ(get(back, std::string(253, 's').c_str(), std::string(160, 'k').c_str()), std::string(200, 'v'));
}

// A section name ending in a lead byte alone ("[se\xa8]") would read back with the bracket as its
// trail byte: no section, and every item of it lost. A name ending in a whole character is fine.
TEST(IniText, SectionNameEndingInALeadByteAloneIsRefused)
{
    TempDir dir;
    spit(dir.file("t.ini"), "old");
    Store s;
    // Such a name gets into a store by reading: the blank after the lead byte is no trail byte, so
    // the bracket is still seen, and trimming the blanks then leaves the name ending in the lone
    // lead byte.
    read_bytes(s, "[ se\xa8 ]\r\nk = \"v\"\r\n");
    ASSERT_EQ(Ini_SectionExists(s, "se\xa8"), 1);
    EXPECT_EQ(Ini_WriteToFile(s, dir.file("t.ini").c_str()), INI_ERR_IO);
    EXPECT_EQ(slurp(dir.file("t.ini")), "old");
    Store whole;
    // Here the lead byte has its trail byte, so the bracket written after it stands for itself and
    // the name reads back.
    Ini_PutString(whole, "se\xa8\xa1", "k", "v");
    ASSERT_EQ(Ini_WriteToFile(whole, dir.file("t.ini").c_str()), 0);
    Store back;
    ASSERT_EQ(Ini_ReadFromFile(back, dir.file("t.ini").c_str()), 0);
    EXPECT_EQ(get(back, "se\xa8\xa1", "k"), "v");
}

// ------------------------------------------------------------------ reading

TEST(IniText, LastLineWithoutAnEndIsStillALine)
{
    Store s;
    read_bytes(s, "[A]\nB = x");
    EXPECT_EQ(get(s, "A", "B"), "x");
    // The value was read without quotes, and the store remembers this, so that it is written bare
    // again.
    EXPECT_FALSE(quoted(s, "A", "B"));
}

// One input and one lookup. The bytes are a std::string so that they can hold a NUL, and name
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct ReadCase {
    const char *name;
    std::string bytes;
    const char *section;
    const char *item;
    const char *value;  // null: item absent
};

class Reading : public ::testing::TestWithParam<ReadCase> {};

// Looks at the raw value, without decoding, because the cases are about how a line is split and
// trimmed.
TEST_P(Reading, Finds)
{
    const ReadCase &c = GetParam();
    Store s;
    read_bytes(s, c.bytes);
    if (c.value)
        EXPECT_EQ(raw(s, c.section, c.item), c.value);
    else
        EXPECT_EQ(Ini_ItemExists(s, c.section, c.item), 0);
}

// Small rules of the line parser, one per case. Where a header is not accepted, as in "[A] x" or
// "[ ]", no section is open and the item below it is dropped. The NUL case gives its length, 9,
// because the string would otherwise end at the NUL. In "[\x95]\x95]]" the first two brackets are
// trail bytes of two-byte characters, so just the third one closes the name.
INSTANTIATE_TEST_SUITE_P(
    IniText, Reading,
    ::testing::Values(ReadCase{"EmptyValueIgnored", "[A]\r\nB =   \r\n", "A", "B", nullptr},
                      ReadCase{"TwoQuotesAreAnEmptyValue", "[A]\r\nB = \"\"\r\n", "A", "B", ""},
                      ReadCase{"OneQuoteIsKept", "[A]\r\nB = \"\r\n", "A", "B", "\""},
                      ReadCase{"EmptyNameIgnored", "[A]\r\n = x\r\n", "A", "", nullptr},
                      ReadCase{"FirstSeparatorSplits", "[A]\r\nB=c=d\r\n", "A", "B", "c=d"},
                      ReadCase{"BlanksInsideBracketsTrimmed", "[  sec one  ]  \r\nk = v\r\n", "sec one", "k", "v"},
                      ReadCase{"WordAfterBracketIgnored", "[A] x\r\nk = v\r\n", "A", "k", nullptr},
                      ReadCase{"NameRunsToTheLastBracket", "[a]b]\r\nk = v\r\n", "a]b", "k", "v"},
                      ReadCase{"EmptyHeaderIgnored", "[ ]\r\nk = v\r\n", " ", "k", nullptr},
                      ReadCase{"ItemBeforeFirstSectionDropped", "k = v\r\n[A]\r\n", "A", "k", nullptr},
                      ReadCase{"LeadingBlanksSkipped", "  \t[A]\r\n\t k = v\r\n", "A", "k", "v"},
                      ReadCase{"LfCrCountsOnce", "[A]\n\rk = v\n\r", "A", "k", "v"},
                      ReadCase{"NulEndsALine", std::string("[A]\0k = v", 9), "A", "k", "v"},
                      ReadCase{"LeadingCrSkipped", "\r[A]\r\nk = v", "A", "k", "v"},
                      ReadCase{"BracketAsTrailByteIsNotTheEnd", "[\x95]\x95]]\r\nk = v\r\n", "\x95]\x95]", "k",
                               "v"},
                      ReadCase{"QuoteAfterLoneLeadByteIsStripped", "[A]\r\nk = \"a\xd6\"\r\n", "A", "k", "a\xd6"}),
    [](const auto &info) { return info.param.name; });

// The line is 4 + 296 = 300 bytes long. The reader keeps the first 255, and taking away the 4
// bytes of "k = " leaves 251 of the value.
TEST(IniText, LineOfThreeHundredBytesKeepsTwoHundredFiftyFive)
{
    Store s;
    std::string line = "k = " + std::string(296, 'v');
    read_bytes(s, "[A]\r\n" + line + "\r\n");
    EXPECT_EQ(raw(s, "A", "k"), std::string(251, 'v'));
}

TEST(IniText, PiecesWithoutAFirstOneStaySeparate)
{
    // Created with 0, the store keeps items in the order of the file, which the list of names
    // below relies on.
    Store s(0);
    read_bytes(s, "[A]\r\nC Line0002 = \"x\"\r\nC Line0003 = \"y\"\r\nD Line0001 = \"1\"\r\nD Line0002 = "
                  "\"2\"\r\nE = \"e\"\r\nD Line99999999999999999999 = \"z\"\r\n");
    // Joining starts at a piece numbered 1: C begins at 2, so its two lines stay items under their
    // full names, while D's two become one item. The 20-digit number does not fit in 64 bits and
    // must be taken as part of an ordinary name, not wrap round to a piece number.
    EXPECT_EQ(item_names(s, "A"),
              (std::vector<std::string>{"C Line0002", "C Line0003", "D", "E", "D Line99999999999999999999"}));
    EXPECT_EQ(raw(s, "A", "D"), "12");
}

// Blanks that a quoted piece holds at the end of a value are kept when the whole is written again,
// even where the first piece had no quotes, in both releases.
TEST(IniText, JoinedValueWithAQuotedPieceReadsBackWhole)
{
    for (bool older : {false, true}) {
        Store s(older ? Ini_NewOlderRelease(0) : Ini_New(0));
        // The first piece is bare and the second quoted, so the joined value is "1" followed by "
        // 2  ". Written without quotes, its last two blanks would be trimmed by the next read.
        read_bytes(s, "[A]\r\nD Line0001 = 1\r\nD Line0002 = \" 2  \"\r\n");
        ASSERT_EQ(raw(s, "A", "D"), "1 2  ") << older;
        Store again(older ? Ini_NewOlderRelease(0) : Ini_New(0));
        read_bytes(again, written(s));
        EXPECT_EQ(raw(again, "A", "D"), "1 2  ") << older;
    }
}

// Section names match without regard to case, yet reading does not merge [A] and [a]: three
// headers give three sections. A lookup by name reaches one of the two namesakes.
TEST(IniText, SectionNamedTwiceGivesTwoSections)
{
    Store s;
    read_bytes(s, "[A]\r\nx = 1\r\n[B]\r\n[a]\r\ny = 2\r\n");
    EXPECT_EQ(Ini_NumberOfSections(s), 3);
    // The sum leaves open which of the two sections the lookup finds: exactly one of x and y may
    // turn up under "A".
    int found = Ini_ItemExists(s, "A", "x") + Ini_ItemExists(s, "A", "y");
    EXPECT_EQ(found, 1);
}

TEST(IniText, ReadingSortsASortedStoreAndRecordsLines)
{
    Store s;
    read_bytes(s, "[b]\r\nz = 1\r\ny = 2\r\n\r\n[a]\r\nk = 3\r\n");
    char *n;
    // Positions count from 1. Section a stands second in the file but first in the sorted store.
    Ini_NthSectionName(s, 1, &n);
    EXPECT_STREQ(n, "a");
    EXPECT_EQ(item_names(s, "b"), (std::vector<std::string>{"y", "z"}));
    EXPECT_EQ(Ini_ItemExists(s, "b", "y"), 1);
    EXPECT_EQ(Ini_LineOfLastAccess(s), 3);
    get(s, "a", "k");
    EXPECT_EQ(Ini_LineOfLastAccess(s), 6);
}

TEST(IniText, ReadingKeepsInternalIndexesUsable)
{
    Store s(0);
    // The store keeps the file's order but finds names through sorted indexes. These are switched
    // on before reading, so the read has to keep them in step with the sections and items it adds;
    // otherwise the lookups below, two of them in another case, would miss.
    Ini_SortInternally(s);
    read_bytes(s, "[b]\r\nz = 1\r\n[a]\r\nk = 3\r\n");
    EXPECT_EQ(get(s, "a", "k"), "3");
    EXPECT_EQ(get(s, "B", "Z"), "1");
}

// ------------------------------------------------------------------ comments

const std::string commented =
    "; top one\r\n; top two\r\n\r\n[A]\r\n; about k\r\nk = \"1\"\r\n\r\n  ; about B\r\n[B]\r\nj = \"2\"\r\n\r\n; tail\r\n";

TEST(IniText, CommentsAreKeptAndWrittenBack)
{
    Store s(0);
    read_bytes(s, commented);
    // The input comes back byte for byte: the blank line after the top comment, the blanks before
    // "; about B", and the tail comment, which belongs to no section and gets no blank line after
    // it.
    EXPECT_EQ(written(s), "; top one\r\n; top two\r\n\r\n[A]\r\n; about k\r\nk = \"1\"\r\n\r\n  ; about B\r\n[B]\r\nj = "
                          "\"2\"\r\n\r\n; tail\r\n");
}

TEST(IniText, OlderReleaseKeepsNoComments)
{
    Store s(Ini_NewOlderRelease(0));
    read_bytes(s, commented);
    // The blank line that ended the top comment goes with the comments, so the text starts at the
    // first header; items and values are unaffected.
    EXPECT_EQ(written(s), "[A]\r\nk = \"1\"\r\n\r\n[B]\r\nj = \"2\"\r\n\r\n");
    EXPECT_EQ(get(s, "B", "j"), "2");
}

TEST(IniText, CommentAboveAnItemStaysWithItAfterSorting)
{
    Store s;
    read_bytes(s, "[A]\r\nz = 1\r\n; about a\r\na = 2\r\n");
    // Sorting moves a above z. The comment is tied to the item below it, not to a place in the
    // section, so it moves along.
    EXPECT_EQ(written(s), "[A]\r\n; about a\r\na = 2\r\nz = 1\r\n\r\n");
}

TEST(IniText, BothReleasesReadAndWriteCommentlessFilesAlike)
{
    // One store of each release, both sorted, so that order cannot make the texts differ.
    Store a, b(Ini_NewOlderRelease(1));
    // A value with a line break, quotes and a two-byte character, which the writer cannot put into
    // a line as they are. The older release must read and write back the encoded form unchanged.
    Ini_PutString(a, "130", "zelkor_parameter_1", "x = 1;\n\"中\"");
    Ini_PutString(a, "Zelkor_FileSystemVerion", "FileSystemVerion", "1");
    std::string text = written(a);
    read_bytes(b, text);
    EXPECT_EQ(written(b), text);
}

TEST(IniText, GenericReaderTakesLinesFromAFunction)
{
    Lines l{{"[A]", "k = \"v\"", "; c", "[B]", "x = 1"}};
    Store s(0);
    ASSERT_EQ(Ini_ReadGeneric(s, feed_line, &l), 0);
    EXPECT_EQ(get(s, "A", "k"), "v");
    // The script has no blank lines, but the writer closes each section with one. The comment read
    // just above [B] is written after that blank line, in front of its own section.
    EXPECT_EQ(written(s), "[A]\r\nk = \"v\"\r\n\r\n; c\r\n[B]\r\nx = 1\r\n\r\n");
}

// A section filter: a non-zero result keeps the section, 0 drops it. The data pointer is the one
// given to Ini_SetSectionFilter, here a count of the calls.
int filter_out_b(IniText, const char *section, void *data)
{
    ++*static_cast<int *>(data);
    return std::string(section) != "B";
}

TEST(IniText, SectionFilterDropsRefusedSectionsWithTheirItemsAndComment)
{
    Store s(0);
    int asked = 0;
    // The filter must be in place before the read, since it is asked while the sections come in.
    Ini_SetSectionFilter(s, filter_out_b, &asked);
    read_bytes(s, "[A]\r\na = 1\r\n; gone\r\n[B]\r\nb = 2\r\n[C]\r\nc = 3\r\n");
    // Asked once for each header, the refused one included, and not for items.
    EXPECT_EQ(asked, 3);
    // The items of B must vanish rather than fall to A, the section before it, and the comment
    // above [B] must not move on to [C].
    EXPECT_EQ(written(s), "[A]\r\na = 1\r\n\r\n[C]\r\nc = 3\r\n\r\n");
}

TEST(IniText, OtherTokens)
{
    Store s(0);
    // Set before reading, the tokens govern both directions: the text is parsed with them and
    // written with them again.
    Ini_SetTokens(s, '<', '>', ":", "#");
    read_bytes(s, "# c\r\n<A>\r\nk : \"v\"\r\n");
    EXPECT_EQ(get(s, "A", "k"), "v");
    EXPECT_EQ(written(s), "# c\r\n<A>\r\nk : \"v\"\r\n\r\n");
}

// ------------------------------------------------------------------ line reader

// A line reader over bytes in memory.
class MemoryLines {
public:
    explicit MemoryLines(std::string bytes) : bytes_(std::move(bytes))
    {
        // The stream reads straight from the string's own buffer, so bytes_ must stay unchanged
        // and alive until the stream is closed.
        file_ = fmemopen(bytes_.data(), bytes_.size(), "rb");
        // Given no read function of its own, the line reader takes its bytes from the FILE.
        lf_ = LineFile_New(nullptr, file_);
    }
    ~MemoryLines()
    {
        // The line reader goes first, while the stream it was made on is still open.
        LineFile_Dispose(lf_);
        fclose(file_);
    }
    LineFile lf() const { return lf_; }
    // Collects lines until the reader reports an error or the end. Taking the read function as a
    // parameter lets one loop serve both LineFile_Read and LineFile_ReadNonEmpty. The call that
    // sets end brings no line, so nothing is added for it.
    std::vector<std::string> all(int (*read)(LineFile, char *, int, int *))
    {
        std::vector<std::string> lines;
        char line[256];
        int end = 0;
        while (read(lf_, line, sizeof line, &end) == 0 && !end)
            lines.emplace_back(line);
        return lines;
    }

private:
    std::string bytes_;
    FILE *file_;
    LineFile lf_;
};

// CR LF and LF CR each end one line, and their second characters are the 2 extra ones counted. Two
// equal characters, CR CR or LF LF, end two lines and so give an empty one. The NUL after e ends a
// line as well. The first part is 13 bytes and the NUL is byte 13, so the last line, f, starts at
// offset 14.
TEST(LineFile, SplitsOnCrLfAndNulAndCountsExtraEnds)
{
    MemoryLines m(std::string("a\r\nb\n\rc\r\rd\n\ne", 13) + std::string("\0f", 2));
    EXPECT_EQ(m.all(LineFile_Read), (std::vector<std::string>{"a", "b", "c", "", "d", "", "e", "f"}));
    EXPECT_EQ(LineFile_NumLinesRead(m.lf()), 8);
    EXPECT_EQ(LineFile_NumExtraLineTermChars(m.lf()), 2);
    EXPECT_EQ(LineFile_OffsetOfLastLine(m.lf()), 14);
}

TEST(LineFile, ReadNonEmptySkipsBlankLinesAndCountsTheirCharacters)
{
    MemoryLines m("  \r\n\t\r\nx\r\n\r\ny");
    EXPECT_EQ(m.all(LineFile_ReadNonEmpty), (std::vector<std::string>{"x", "y"}));
    // Two blanks and a tab make 3. The line ends are not counted, and the empty line between x and
    // y adds nothing.
    EXPECT_EQ(LineFile_NumCharsInEmptyLines(m.lf()), 3);
}

// Stands in for a source that breaks: a negative result means an error, as opposed to the end of
// the data.
int failing_source(void *, char *, int) { return -1; }

TEST(LineFile, ReadErrorIsReported)
{
    LineFile lf = LineFile_New(failing_source, nullptr);
    char line[16];
    int end = 0;
    EXPECT_EQ(LineFile_Read(lf, line, sizeof line, &end), INI_ERR_READ);
    LineFile_Dispose(lf);
}

// ------------------------------------------------------------------ files and failures

TEST(IniFile, MissingFileCannotBeOpenedAndLeavesTheStore)
{
    Store s;
    Ini_PutString(s, "A", "B", "x");
    EXPECT_EQ(Ini_ReadFromFile(s, "/nonexistent/dir/x.ini"), INI_ERR_CANNOT_OPEN_FOR_READING);
    // A folder is refused with the same code as a missing file. After both failures the item put
    // in before is still there.
    EXPECT_EQ(Ini_ReadFromFile(s, "/tmp"), INI_ERR_CANNOT_OPEN_FOR_READING);
    EXPECT_EQ(get(s, "A", "B"), "x");
}

TEST(IniFile, WriteReplacesTheTargetAndLeavesNoTemporaryFile)
{
    TempDir dir;
    spit(dir.file("p.vlx"), "old contents");
    Store s;
    Ini_PutString(s, "A", "B", "x");
    ASSERT_EQ(Ini_WriteToFile(s, dir.file("p.vlx").c_str()), 0);
    EXPECT_EQ(slurp(dir.file("p.vlx")), "[A]\r\nB = \"x\"\r\n\r\n");
    // The new text is first written under a temporary name in the same folder; after the rename
    // just the target may remain.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.vlx"});
}

// The user's file and the program's own alike; neither replaces a folder.
TEST(IniFile, WriteKeepsTheTargetsPermissions)
{
    for (auto write : {Ini_WriteToFile, Ini_WriteToOwnFile}) {
        TempDir dir;
        spit(dir.file("p.vlx"), "old");
        // The mode differs from what a new file usually gets, so a save that renames a fresh file
        // over the target without copying the mode would show.
        chmod(dir.file("p.vlx").c_str(), 0600);
        Store s;
        Ini_PutString(s, "A", "B", "x");
        ASSERT_EQ(write(s, dir.file("p.vlx").c_str()), 0);
        struct stat st;
        stat(dir.file("p.vlx").c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        fs::create_directory(dir.file("folder.vlx"));
        // A folder at the target's name must be reported, not replaced.
        EXPECT_EQ(write(s, dir.file("folder.vlx").c_str()), INI_ERR_ACCESS_DENIED);
    }
}

TEST(IniFile, TemporaryNameSkipsNamesInUse)
{
    TempDir dir;
    // The first temporary name is taken by a file the store did not make, so the save has to move
    // on to the next number and leave this one alone.
    spit(dir.file("ini$$0.TMP"), "someone else's");
    Store s;
    Ini_PutString(s, "A", "B", "x");
    ASSERT_EQ(Ini_WriteToFile(s, dir.file("p.vlx").c_str()), 0);
    EXPECT_EQ(slurp(dir.file("ini$$0.TMP")), "someone else's");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ini$$0.TMP", "p.vlx"}));
}

// A save of path in a child process, cut off by the file size limit partway through writing its
// temporary: it dies there (kill) or stays there alive (kept), until the test kills it or its
// minute is up. The store starts no threads, so this process may be forked.
pid_t cut_off_save(const std::string &path, bool kept)
{
    int ready[2];
    if (!test_child::single_threaded()) {
        ADD_FAILURE() << "a process with threads is not forked";
        return -1;
    }
    if (pipe(ready) != 0)
        return -1;
    pid_t child = fork();
    if (child != 0) {
        // The parent gives up its copy of the writing end. Otherwise the read below would not see
        // the end of the pipe if the child died before sending its byte, and would wait for good.
        close(ready[1]);
        char byte = 0;
        // Without kept the child is awaited until it is dead. With kept the parent waits for the
        // byte that the child's signal handler sends, so on return the save is known to be stuck
        // partway with its temporary in place. No byte means the child ended early, reported as
        // -1.
        if (!kept) {
            int status = 0;
            waitpid(child, &status, 0);
        } else if (read(ready[0], &byte, 1) != 1) {
            child = -1;
        }
        close(ready[0]);
        return child;
    }
    alarm(60);
    // Static, because a signal handler takes no captures and can reach nothing local.
    static int signal_to;
    signal_to = ready[1];
    // The default action of SIGXFSZ dumps core; a core limit of 0 keeps such a file from being
    // made.
    struct rlimit none {0, 0}, small {8192, 8192};
    setrlimit(RLIMIT_CORE, &none);
    // The handler does not return, so the write that hit the limit is not resumed and the process
    // stays alive in mid-save. It calls just write and pause, which are allowed in a signal
    // handler.
    if (kept)
        std::signal(SIGXFSZ, [](int) {
            (void)!write(signal_to, "x", 1);
            for (;;)
                pause();
        });
    Store s;
    // Each line is over 50 bytes, so 2000 of them come to more than 100000, far beyond the limit
    // of 8192: the save is sure to be stopped partway.
    for (int i = 0; i < 2000; ++i)
        Ini_PutString(s, "Section", ("item" + std::to_string(i)).c_str(), std::string(40, 'v').c_str());
    setrlimit(RLIMIT_FSIZE, &small);
    Ini_WriteToFile(s, path.c_str());
    _exit(0);  // not reached: the limit stops the save
}

// Interrupted saves leave their temporaries; the next save of the same file removes them, and only
// them: another file's, a save still running and files the store did not make stay.
TEST(IniFile, ASaveRemovesTheTemporariesOfEarlierInterruptedSavesOfTheSameFile)
{
    TempDir dir;
    spit(dir.file("p.vlx"), "old p");
    spit(dir.file("q.vlx"), "old q");
    ASSERT_GT(cut_off_save(dir.file("q.vlx"), false), 0);  // ini$$0.TMP
    // Ends the kept child however the test is left, also when an assertion returns early. The test
    // for pid > 0 matters: kill with -1 would signal every process this one may signal. Setting
    // pid to -1 afterwards makes a second call do nothing.
    struct Running {
        pid_t pid;
        void end()
        {
            if (pid > 0 && kill(pid, SIGKILL) == 0)
                waitpid(pid, nullptr, 0);
            pid = -1;
        }
        ~Running() { end(); }
    } running{cut_off_save(dir.file("p.vlx"), true)};  // ini$$1.TMP
    ASSERT_GT(running.pid, 0);
    ASSERT_GT(cut_off_save(dir.file("p.vlx"), false), 0);  // ini$$2.TMP
    spit(dir.file("ini$$3.TMP"), "someone else's");
    // The numbers follow from the order of the steps above: q's leftover took 0, the running save
    // of p took 1 and the dead one 2, and the foreign file was put at 3.
    ASSERT_EQ(dir.entries(), (std::vector<std::string>{"ini$$0.TMP", "ini$$1.TMP", "ini$$2.TMP", "ini$$3.TMP",
                                                       "p.vlx", "q.vlx"}));
    Store s;
    Ini_PutString(s, "A", "B", "x");
    // Of the four, just number 2 may go: 0 was made for q, the save behind 1 is still alive, and 3
    // is not the store's.
    ASSERT_EQ(Ini_WriteToFile(s, dir.file("p.vlx").c_str()), 0);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ini$$0.TMP", "ini$$1.TMP", "ini$$3.TMP", "p.vlx", "q.vlx"}));
    EXPECT_EQ(slurp(dir.file("p.vlx")), "[A]\r\nB = \"x\"\r\n\r\n");

    // Once that save is cut off too, it is a leftover like the others.
    running.end();
    ASSERT_EQ(Ini_WriteToFile(s, dir.file("p.vlx").c_str()), 0);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ini$$0.TMP", "ini$$3.TMP", "p.vlx", "q.vlx"}));
    // Saving q in turn clears number 0, which the two saves of p had to leave.
    ASSERT_EQ(Ini_WriteToFile(s, dir.file("q.vlx").c_str()), 0);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ini$$3.TMP", "p.vlx", "q.vlx"}));
    EXPECT_EQ(slurp(dir.file("ini$$3.TMP")), "someone else's");
}

// Runs check in a child of its own with a file system without extended attributes (as on a vfat
// stick) laid over dir; what check returns, or nullopt when no such file system could be made.
template <class Check>
std::optional<std::string> on_a_file_system_without_attributes(const TempDir &dir, Check check)
{
    int out[2];
    if (!test_child::single_threaded()) {
        ADD_FAILURE() << "a process with threads is not forked";
        return std::nullopt;
    }
    if (pipe(out) != 0)
        return std::nullopt;
    pid_t child = fork();
    if (child == 0) {
        alarm(120);
        close(out[0]);
        // The status 2 tells the parent that the file system could not be set up, which the caller
        // reports differently from a wrong result.
        if (!private_mounts::enter() || !private_mounts::lay_without_attributes(dir.file("").c_str()))
            _exit(2);
        // A failed expectation inside the child would not reach the parent's test result, so the
        // check describes what it saw as text and the parent compares that.
        const std::string said = check();
        (void)!write(out[1], said.data(), said.size());
        _exit(0);
    }
    // The parent must close its writing end, or the loop below would not see the end of the data.
    // Reading to the end before waiting for the child also matters: a child whose text filled the
    // pipe would block while the parent waited.
    close(out[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by its alarm did not exit, so it counts as no result, like one that ended
    // with another status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return said;
}

// Puts a blank after each name, the last one too, hence the blank before each bar in the expected
// text below.
std::string joined(const std::vector<std::string> &names)
{
    std::string out;
    for (const auto &n : names)
        out += n + " ";
    return out;
}

// Where the file system keeps no marks on files, cut-off saves are still told apart: each
// temporary is vouched for by a mark file beside it, and the next save of the same file removes
// both, while a running save, another file's leftovers and files the store did not make stay.
TEST(IniFile, LeftoversOfCutOffSavesAreRemovedWithoutExtendedAttributes)
{
    TempDir dir;
    auto said = on_a_file_system_without_attributes(dir, [&] {
        std::string log;
        spit(dir.file("p.vlx"), "old p");
        spit(dir.file("q.vlx"), "old q");
        cut_off_save(dir.file("q.vlx"), false);                 // ini$$0.TMP
        pid_t running = cut_off_save(dir.file("p.vlx"), true);  // ini$$1.TMP
        // Each removes the one before: one leftover of p at a time, not one per cut-off save.
        for (int i = 0; i < 5; ++i)
            cut_off_save(dir.file("p.vlx"), false);  // ini$$2.TMP
        spit(dir.file("ini$$7.TMP"), "someone else's");
        // A mark with the right words but no temporary beside it. The expected text shows it gone
        // after the next save of p, so an orphaned mark is cleared too.
        spit(dir.file("ini$$8.TMP.brivale"), "brivale temporary of p.vlx");  // vouches for nothing there
        log += joined(dir.entries()) + "|";
        Store s;
        Ini_PutString(s, "A", "B", "x");
        const int written = Ini_WriteToFile(s, dir.file("p.vlx").c_str());
        log += std::to_string(written) + "|" + joined(dir.entries()) + "|";
        if (running > 0 && kill(running, SIGKILL) == 0)
            waitpid(running, nullptr, 0);
        // With the running save killed, saving p clears number 1 and its mark, and saving q clears
        // number 0 and its mark.
        Ini_WriteToFile(s, dir.file("p.vlx").c_str());
        Ini_WriteToFile(s, dir.file("q.vlx").c_str());
        log += joined(dir.entries()) + "|" + slurp(dir.file("ini$$7.TMP")) + "|" + slurp(dir.file("p.vlx"));
        return log;
    });
    ASSERT_TRUE(said) << "no file system without extended attributes could be made";
    // The parts between the bars: the folder before the save, the save's result 0, the folder
    // after it, the folder once both files have been saved again, then the foreign file and p.vlx.
    EXPECT_EQ(*said,
              "ini$$0.TMP ini$$0.TMP.brivale ini$$1.TMP ini$$1.TMP.brivale ini$$2.TMP ini$$2.TMP.brivale "
              "ini$$7.TMP ini$$8.TMP.brivale p.vlx q.vlx |"
              "0|ini$$0.TMP ini$$0.TMP.brivale ini$$1.TMP ini$$1.TMP.brivale ini$$7.TMP p.vlx q.vlx |"
              "ini$$7.TMP p.vlx q.vlx |someone else's|[A]\r\nB = \"x\"\r\n\r\n");
}

// A mark file proves nothing it does not say: another file's name, other words, a link or a folder
// in its place leave the temporary where it is.
TEST(IniFile, OnlyAMarkFileThatNamesTheSavedFileVouchesForATemporary)
{
    TempDir dir;
    auto said = on_a_file_system_without_attributes(dir, [&] {
        spit(dir.file("p.vlx"), "old p");
        spit(dir.file("decoy"), "brivale temporary of p.vlx");
        // Each entry makes a mark that falls short in one way. The words must match exactly, so
        // one line break more is enough to fail. The link leads to a file with the right words and
        // still does not count, because the mark itself has to be a regular file.
        const std::vector<std::pair<std::string, std::function<void(const std::string &)>>> marks = {
            {"other file", [](const std::string &m) { spit(m, "brivale temporary of q.vlx"); }},
            {"longer", [](const std::string &m) { spit(m, "brivale temporary of p.vlx\n"); }},
            {"empty", [](const std::string &m) { spit(m, ""); }},
            {"link", [&](const std::string &m) { fs::create_symlink(dir.file("decoy"), m); }},
            {"folder", [](const std::string &m) { fs::create_directory(m); }},
        };
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const std::string temporary = dir.file("ini$$" + std::to_string(i) + ".TMP");
            // Each temporary holds the name of its case, so the text read back afterwards shows
            // which ones were left.
            spit(temporary, marks[i].first);
            marks[i].second(temporary + ".brivale");
        }
        Store s;
        Ini_PutString(s, "A", "B", "x");
        std::string log = std::to_string(Ini_WriteToFile(s, dir.file("p.vlx").c_str()));
        for (std::size_t i = 0; i < marks.size(); ++i)
            log += "|" + slurp(dir.file("ini$$" + std::to_string(i) + ".TMP"));
        // Five temporaries, five marks, the decoy and p.vlx make 12; a larger count would mean
        // that the save left something of its own.
        return log + "|" + std::to_string(dir.entries().size());
    });
    ASSERT_TRUE(said) << "no file system without extended attributes could be made";
    EXPECT_EQ(*said, "0|other file|longer|empty|link|folder|12");
}

TEST(IniFile, NoFreeTemporaryNameFailsAndLeavesTheTarget)
{
    TempDir dir;
    // The numbers tried run from 0 to 999. With each one taken by a file the store did not make,
    // none may be cleared away or reused, and the save gives up before touching the target.
    for (int n = 0; n < 1000; ++n)
        spit(dir.file("ini$$" + std::to_string(n) + ".TMP"), "");
    spit(dir.file("p.vlx"), "old");
    Store s;
    Ini_PutString(s, "A", "B", "x");
    EXPECT_EQ(Ini_WriteToFile(s, dir.file("p.vlx").c_str()), INI_ERR_NO_TEMP_NAME);
    EXPECT_EQ(slurp(dir.file("p.vlx")), "old");
    EXPECT_EQ(dir.entries().size(), 1001u);
}

// One way for a save to fail. prepare is a plain function pointer, so its lambdas capture nothing
// and get the folder as an argument; target is relative to that folder.
struct FailCase {
    const char *name;
    void (*prepare)(const TempDir &);
    const char *target;
    int code;
};

class WriteFailures : public ::testing::TestWithParam<FailCase> {};

TEST_P(WriteFailures, LeaveTheFolderAsItWas)
{
    TempDir dir;
    GetParam().prepare(dir);
    // Listed after prepare, so that what the case itself put there belongs to the expected state.
    auto before = dir.entries();
    Store s;
    Ini_PutString(s, "A", "B", "x");
    EXPECT_EQ(Ini_WriteToFile(s, dir.file(GetParam().target).c_str()), GetParam().code);
    EXPECT_EQ(dir.entries(), before);
}

// A folder at the target is refused as such. In the other two cases the path cannot be looked up
// at all, once because a folder on the way is missing and once because a file stands where a
// folder should, and both give the same code.
INSTANTIATE_TEST_SUITE_P(
    IniFile, WriteFailures,
    ::testing::Values(FailCase{"TargetIsAFolder", [](const TempDir &d) { fs::create_directory(d.file("p.vlx")); },
                               "p.vlx", INI_ERR_ACCESS_DENIED},
                      FailCase{"MissingFolder", [](const TempDir &) {}, "no/such/p.vlx", INI_ERR_CANNOT_EXAMINE_PATH},
                      FailCase{"FolderIsAFile", [](const TempDir &d) { spit(d.file("f"), "x"); }, "f/p.vlx",
                               INI_ERR_CANNOT_EXAMINE_PATH}),
    [](const auto &info) { return info.param.name; });

TEST(IniFile, ReadOnlyTargetIsRefusedAndKept)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: permission bits do not stop root";
    TempDir dir;
    spit(dir.file("p.vlx"), "old");
    // Renaming over a file needs write permission on the folder alone, so the system would let a
    // read-only target be replaced. The save has to check the target itself.
    chmod(dir.file("p.vlx").c_str(), 0444);
    Store s;
    Ini_PutString(s, "A", "B", "x");
    EXPECT_EQ(Ini_WriteToFile(s, dir.file("p.vlx").c_str()), INI_ERR_ACCESS_DENIED);
    EXPECT_EQ(slurp(dir.file("p.vlx")), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.vlx"});
}

TEST(IniFile, ReadOnlyFolderFailsBeforeAnythingIsWritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: permission bits do not stop root";
    TempDir dir;
    spit(dir.file("p.vlx"), "old");
    // The folder can still be listed and its files read, but nothing can be created in it, so the
    // save already fails at making its temporary.
    fs::permissions(dir.file(""), fs::perms::owner_read | fs::perms::owner_exec);
    Store s;
    Ini_PutString(s, "A", "B", "x");
    int rc = Ini_WriteToFile(s, dir.file("p.vlx").c_str());
    // Given back right after the save, before any check, so that the folder can be changed again
    // whatever the checks say.
    fs::permissions(dir.file(""), fs::perms::owner_all);
    EXPECT_EQ(rc, INI_ERR_CANNOT_OPEN_TEMP);
    EXPECT_EQ(slurp(dir.file("p.vlx")), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.vlx"});
}

// A file size limit makes the writing itself fail after the temporary file exists; it stops root too.
TEST(IniFile, FailureWhileWritingRemovesTheTemporaryFileAndKeepsTheTarget)
{
    TempDir dir;
    spit(dir.file("p.vlx"), "old");
    Store s;
    // More than 100 bytes for each of 2000 sections, well over the limit of 4096 set below, so the
    // failure comes in the middle of the writing.
    for (int i = 0; i < 2000; ++i)
        Ini_PutString(s, std::to_string(i).c_str(), "zelkor_parameter_1", std::string(100, 'v').c_str());
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Just the soft limit is lowered. An ordinary process could not raise the hard one again, and
    // the old value must be restored below.
    small.rlim_cur = 4096;
    // With the signal ignored, the write that passes the limit returns an error instead of ending
    // the test process.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    int rc = Ini_WriteToFile(s, dir.file("p.vlx").c_str());
    // The limit holds for the whole process, so it is lifted before the checks, which may
    // themselves write output.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(rc, INI_ERR_IO);
    EXPECT_EQ(slurp(dir.file("p.vlx")), "old");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.vlx"});
}

TEST(IniFile, RoundTripThroughAFileIsByteForByte)
{
    TempDir dir;
    Store s;
    // One value with the hard parts together: a line break, a tab, quotes, a backslash, two-byte
    // characters, and more than 80 bytes, so that it is also written in pieces.
    Ini_PutString(s, "130", "zelkor_parameter_1", ("P1=1;\n\t\"q\"\\ 中文" + std::string(100, 'x')).c_str());
    Ini_PutString(s, "keil", "keil_directory", "/usr/bin");
    Ini_PutInt(s, "n", "i", 5);
    ASSERT_EQ(Ini_WriteToFile(s, dir.file("a.ini").c_str()), 0);
    Store back;
    ASSERT_EQ(Ini_ReadFromFile(back, dir.file("a.ini").c_str()), 0);
    // Writing what was read must give the same bytes, which also needs the bare integer to stay
    // bare and the strings to stay quoted.
    ASSERT_EQ(Ini_WriteToFile(back, dir.file("b.ini").c_str()), 0);
    EXPECT_EQ(slurp(dir.file("a.ini")), slurp(dir.file("b.ini")));
    EXPECT_EQ(get(back, "130", "zelkor_parameter_1"), "P1=1;\n\t\"q\"\\ 中文" + std::string(100, 'x'));
}

}  // namespace

namespace {

using namespace store_test;

// The writer closes each section with a blank line, so a file cut short can be told by its missing
// end even where the last item line is complete. An empty file counts as whole, since an empty
// store writes zero bytes. The zero-filled case gives its length, 18: 16 bytes of text and two
// NULs.
TEST(IniFile, FileEndsWholeOnlyAfterTheBlankLineThatClosesASection)
{
    struct Case {
        const char *what;
        std::string bytes;
        int whole;
    } cases[] = {
        {"as written", "[A]\r\nB = \"x\"\r\n\r\n", 1},
        {"empty", "", 1},
        {"LF only", "[A]\nB = \"x\"\n\n", 1},
        {"cut before the blank line", "[A]\r\nB = \"x\"\r\n", 0},
        {"cut inside the last line end", "[A]\r\nB = \"x\"\r", 0},
        {"cut inside a value", "[A]\r\nB = \"x", 0},
        {"zero-filled tail", std::string("[A]\r\nB = \"x\"\r\n\r\n\0\0", 18), 0},
        {"one byte", "x", 0},
    };
    TempDir dir;
    for (const auto &c : cases) {
        spit(dir.file("f.ini"), c.bytes);
        EXPECT_EQ(Ini_FileEndsWhole(dir.file("f.ini").c_str()), c.whole) << c.what;
    }
    // The error code differs from both 0 and 1, so a caller can tell a file that cannot be opened
    // from one that was cut.
    EXPECT_EQ(Ini_FileEndsWhole(dir.file("missing.ini").c_str()), INI_ERR_CANNOT_OPEN_FOR_READING);
    EXPECT_EQ(Ini_FileEndsWhole(dir.file("").c_str()), INI_ERR_CANNOT_OPEN_FOR_READING) << "a folder";
}

// The limit applies to the bytes between line ends, and CR, LF and NUL each end a line alone. A
// last line without an end is measured too. The 70000 line ends in the last case put the start of
// the long line beyond the first 64 KiB of the file.
TEST(IniFile, FileLinesFitOnlyWithinWhatTheReaderKeeps)
{
    const std::string most(INI_MAX_LINE_LENGTH, 'x');
    struct Case {
        const char *what;
        std::string bytes;
        int fit;
    } cases[] = {
        {"empty", "", 1},
        {"the longest line the reader keeps", "[A]\r\n" + most + "\r\n\r\n", 1},
        {"the longest, each end alone", most + "\r" + most + "\n" + most + std::string(1, '\0') + most, 1},
        {"one byte more", "[A]\r\n" + most + "y\r\n\r\n", 0},
        {"one byte more, last and unended", "[A]\r\n" + most + "y", 0},
        {"a megabyte line past a buffer's end", std::string(70000, '\n') + std::string(1 << 20, 'z'), 0},
    };
    TempDir dir;
    for (const auto &c : cases) {
        spit(dir.file("f.ini"), c.bytes);
        EXPECT_EQ(Ini_FileLinesFit(dir.file("f.ini").c_str()), c.fit) << c.what;
    }
    EXPECT_EQ(Ini_FileLinesFit(dir.file("missing.ini").c_str()), INI_ERR_CANNOT_OPEN_FOR_READING);
    EXPECT_EQ(Ini_FileLinesFit(dir.file("").c_str()), INI_ERR_CANNOT_OPEN_FOR_READING) << "a folder";
}

// A file reached through a link is written where the link points; the link stays a link.
TEST(IniFile, WriteThroughALinkReplacesTheLinkedFile)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    spit(dir.file("real/p.vlx"), "old contents");
    // A relative link: it has to be resolved from the folder the link is in, not from the
    // process's working folder.
    std::filesystem::create_symlink("real/p.vlx", dir.file("near.vlx"));
    std::filesystem::create_symlink(dir.file("near.vlx"), dir.file("far.vlx"));  // a link to a link
    Store s;
    Ini_PutString(s, "A", "B", "x");
    ASSERT_EQ(Ini_WriteToFile(s, dir.file("far.vlx").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("far.vlx")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("near.vlx")));
    EXPECT_EQ(slurp(dir.file("real/p.vlx")), "[A]\r\nB = \"x\"\r\n\r\n");
    // No temporary may appear beside the links, since the work is done in the folder of the real
    // file.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"far.vlx", "near.vlx", "real"}));
    EXPECT_EQ(std::filesystem::directory_iterator(dir.file("real"))->path().filename(), "p.vlx")
        << "the temporary file was made beside the real file and renamed over it";
}

// The program's own files are replaced by name: whatever was put there, the user's file a link
// leads to is left as it was, and the name ends as a regular file with the new contents.
TEST(IniFile, AnOwnFileReplacesWhatStandsAtItsNameAndNeverWritesThroughIt)
{
    struct Case {
        const char *name;
        void (*plant)(const TempDir &);
    };
    const Case cases[] = {
        {"link", [](const TempDir &d) { fs::create_symlink(d.file("notes.txt"), d.file("own.dat")); }},
        {"link to a link",
         [](const TempDir &d) {
             fs::create_symlink(d.file("notes.txt"), d.file("near"));
             fs::create_symlink(d.file("near"), d.file("own.dat"));
         }},
        {"link leading nowhere", [](const TempDir &d) { fs::create_symlink(d.file("nothing"), d.file("own.dat")); }},
        {"FIFO", [](const TempDir &d) { ::mkfifo(d.file("own.dat").c_str(), 0600); }},
    };
    // Each case runs through both ways of writing an own file: from a store, and from bytes
    // already in memory.
    for (const Case &c : cases)
        for (bool bytes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bytes ? ", bytes" : ", store"));
            TempDir dir;
            spit(dir.file("notes.txt"), "the user's notes");
            c.plant(dir);
            // Taken after planting. The folder must hold the same names afterwards, so the target
            // "nothing" of the dangling link must not come into being, and own.dat changes its
            // kind but not its name.
            const auto before = dir.entries();
            Store s;
            Ini_PutString(s, "A", "B", "x");
            const std::string text = "[A]\r\nB = \"x\"\r\n\r\n";
            ASSERT_EQ(bytes ? Ini_ReplaceOwnFile(dir.file("own.dat").c_str(), text.data(), static_cast<long>(text.size()))
                            : Ini_WriteToOwnFile(s, dir.file("own.dat").c_str()),
                      0);
            EXPECT_EQ(slurp(dir.file("notes.txt")), "the user's notes");
            // symlink_status looks at the name itself; a check that followed links would also
            // accept a link to a regular file.
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file("own.dat"))));
            EXPECT_EQ(slurp(dir.file("own.dat")), text);
            EXPECT_EQ(dir.entries(), before) << "nothing made where a link led, no temporary left";
        }
}

// Only regular files are read: a FIFO without a writer would block the reader for good and a
// device never ends (each case runs in a child that an alarm ends); a folder holds no text. Each
// is refused as a file that cannot be opened. A bound refuses a larger file before reading it.
TEST(IniText, OnlyRegularFilesAreReadAndABoundRefusesLargerOnes)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir.file("folder.ini"));
    const std::string text = "[A]\r\nB = \"x\"\r\n\r\n";
    spit(dir.file("a.ini"), text);
    // The text is 16 bytes: a bound of 16 still lets it in, and 15 refuses it. A negative bound
    // means none.
    const long long size = static_cast<long long>(text.size());
    struct Case {
        const char *what;
        std::string path;
        long long bound;
        int result;
    } cases[] = {
        {"FIFO without a writer", fifo, -1, INI_ERR_CANNOT_OPEN_FOR_READING},
        {"endless device", "/dev/zero", -1, INI_ERR_CANNOT_OPEN_FOR_READING},
        {"endless device, bounded", "/dev/urandom", 1000, INI_ERR_CANNOT_OPEN_FOR_READING},
        {"folder", dir.file("folder.ini"), -1, INI_ERR_CANNOT_OPEN_FOR_READING},
        {"regular file", dir.file("a.ini"), -1, 0},
        {"regular file at the bound", dir.file("a.ini"), size, 0},
        {"regular file one byte over the bound", dir.file("a.ini"), size - 1, INI_ERR_TOO_LARGE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Checks more than the code returned: after a success the item must be there, and after a
        // refusal for size the store must still have no section.
        const auto read = [&] {
            Store s;
            const int rc = Ini_ReadFromFileUpTo(s, c.path.c_str(), c.bound);
            return rc == c.result && (rc != 0 || Ini_ItemExists(s, "A", "B") == 1) &&
                   (rc != INI_ERR_TOO_LARGE || Ini_NumberOfSections(s) == 0);
        };
        // The child answers through its exit status. If a read blocks or does not end, the alarm
        // kills the child, which is not an exit with 0, so the case fails instead of hanging the
        // test run.
        EXPECT_EXIT((alarm(10), std::_Exit(read() ? 0 : 1)), ::testing::ExitedWithCode(0), "");
    }
    // Without a bound, as every reader of the store's files has it.
    Store s;
    EXPECT_EQ(Ini_ReadFromFile(s, dir.file("folder.ini").c_str()), INI_ERR_CANNOT_OPEN_FOR_READING);
    EXPECT_EQ(Ini_ReadFromFile(s, dir.file("a.ini").c_str()), 0);
}

}  // namespace

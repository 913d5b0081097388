/*
 * Tests the item reader on files written to a temporary folder: values come back un-escaped,
 * failures leave an empty buffer, a short buffer keeps whole characters, and a changed file is
 * read again. read_item passes a zero flag each time, so the tests that use it do not depend on
 * the cache; the last test calls the reader directly and keeps its own flag.
 */
#include "read_file.h"

#include "ini.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string fixture_path(const char *name)
{
    // The folder is made at the first call and shared by the tests, so each needs its own file
    // names. mkdtemp writes the final name into pattern, which must therefore be a writable
    // string.
    static const std::string dir = [] {
        std::string pattern = ::testing::TempDir() + "read_file_test_XXXXXX";
        return std::string(::mkdtemp(pattern.data()));
    }();
    return dir + "/" + name;
}

void write_text(const std::string &path, const std::string &text)
{
    // Binary mode keeps the CR LF as given, and the temporary stream closes here, so the reader
    // sees the full text.
    std::ofstream(path, std::ios::binary) << text;
}

// Calls the reader the way the upgrader does, with a fresh flag and a generous buffer.
int read_item(const std::string &path, const char *section, const char *item, std::string *value,
              int size = 1000)
{
    unsigned char flag = 0;
    // Filled with x so that an empty result proves the reader cleared the buffer.
    std::vector<char> buffer(size, 'x');
    int rc = Zelkor_read_file(0, 0, 0, 0, path.c_str(), section, item, &flag, buffer.data(), size);
    *value = buffer.data();
    return rc;
}

TEST(ReadFile, GivesTheValueUnescapedAndAsStored)
{
    // Values as the store writes them: escapes, a long value in pieces, GBK text, a comment line
    // (skipped by the older release).
    std::string path = fixture_path("old.vlx");
    IniText store = Ini_New(1);
    const std::string long_value(200, 'q');
    Ini_PutString(store, "Rfp", "ju\\1", "a\\b\"c\td");
    Ini_PutString(store, "Rfp", "mpoh", long_value.c_str());
    Ini_PutString(store, "Rfp", "hcl", "中文值");
    ASSERT_EQ(Ini_WriteToFile(store, path.c_str()), 0);
    Ini_Dispose(store);
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The comment is put in front afterwards, so the rest stays exactly as the store wrote it.
    write_text(path, ";old comment\r\n" + text);

    struct Case { const char *item; std::string expected; } cases[] = {
        {"ju\\1", "a\\b\"c\td"}, {"mpoh", long_value}, {"hcl", "中文值"}};
    for (const auto &c : cases) {
        std::string value;
        EXPECT_EQ(read_item(path, "Rfp", c.item, &value), ZELKOR_READ_FOUND) << c.item;
        EXPECT_EQ(value, c.expected) << c.item;
    }
}

TEST(ReadFile, MissingItemOrFileClearsTheBuffer)
{
    std::string path = fixture_path("small.vlx");
    write_text(path, "[A]\r\nb = c\r\n");
    std::string value;
    EXPECT_EQ(read_item(path, "A", "nope", &value), ZELKOR_READ_MISSING);
    EXPECT_EQ(value, "");
    EXPECT_EQ(read_item(path, "Nope", "b", &value), ZELKOR_READ_MISSING);
    EXPECT_EQ(read_item(fixture_path("absent.vlx"), "A", "b", &value), ZELKOR_READ_CANNOT_OPEN);
    EXPECT_EQ(value, "");
    EXPECT_EQ(read_item(fixture_path(""), "A", "b", &value), ZELKOR_READ_CANNOT_OPEN);  // a folder
}

TEST(ReadFile, TooLongValueIsReportedAndNeverCutsACharacter)
{
    std::string path = fixture_path("long.vlx");
    write_text(path, "[A]\r\nb = x中文\r\n");  // 1 + 2 + 2 bytes
    std::string value;
    // Size 5 has room for four bytes, which would split the second two-byte character, so only the
    // first three bytes come back. Size 4 holds just those three, and size 6 is the first to hold
    // all five.
    EXPECT_EQ(read_item(path, "A", "b", &value, 5), ZELKOR_READ_TRUNCATED);
    EXPECT_EQ(value, "x中");
    EXPECT_EQ(read_item(path, "A", "b", &value, 4), ZELKOR_READ_TRUNCATED);
    EXPECT_EQ(value, "x中");
    EXPECT_EQ(read_item(path, "A", "b", &value, 6), ZELKOR_READ_FOUND);
    EXPECT_EQ(value, "x中文");
}

TEST(ReadFile, AChangedFileIsReadAgain)
{
    std::string path = fixture_path("changing.vlx");
    write_text(path, "[A]\r\nb = one\r\n");
    // Kept across calls: 0 forces the first read, and the 1 it becomes lets the second call use
    // the cache if the file looks unchanged.
    unsigned char flag = 0;
    char buffer[100];
    ASSERT_EQ(Zelkor_read_file(0, 0, 0, 0, path.c_str(), "A", "b", &flag, buffer, sizeof buffer), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(buffer, "one");
    // Same flag, other contents: the file is known by size and time, not by its path alone.
    write_text(path, "[A]\r\nb = three\r\n");
    // "three" is two bytes longer than "one", so the size differs even if both writes get the same
    // time.
    ASSERT_EQ(Zelkor_read_file(0, 0, 0, 0, path.c_str(), "A", "b", &flag, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "three");
    // A zero flag always reads afresh, even when size and time look the same.
    struct stat st;
    // The times must be taken before the rewrite, so that they can be put back after it.
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // "seven" is as long as "three", so with the old times restored only the zero flag makes the
    // reader see the new text.
    write_text(path, "[A]\r\nb = seven\r\n");
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    flag = 0;
    ASSERT_EQ(Zelkor_read_file(0, 0, 0, 0, path.c_str(), "A", "b", &flag, buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "seven");
}

}  // namespace

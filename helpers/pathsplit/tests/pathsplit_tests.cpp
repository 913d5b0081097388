#include "pathsplit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Split {
    std::string folder1, folder2, file;
};

Split split(const char *path, long size = 260)
{
    char a[260] = "unset", b[260] = "unset", c[260] = "unset";
    Pathsplit(path, a, b, c, size, size, size);
    return {a, b, c};
}

struct Case {
    const char *path;
    const char *folder1, *folder2, *file;
};

class PathsplitCases : public ::testing::TestWithParam<Case> {};

TEST_P(PathsplitCases, SplitsLastTwoFoldersAndFile)
{
    auto c = GetParam();
    auto got = split(c.path);
    EXPECT_EQ(got.folder1, c.folder1);
    EXPECT_EQ(got.folder2, c.folder2);
    EXPECT_EQ(got.file, c.file);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathsplitCases, ::testing::Values(
    Case{"c:\\brivale\\userlib\\mylib\\icons\\a.bmp", "mylib", "icons", "a.bmp"},
    Case{"/opt/brivale/userlib/mylib/icons/a.bmp", "mylib", "icons", "a.bmp"},
    Case{"/opt/brivale\\userlib/mylib\\icons/a.bmp", "mylib", "icons", "a.bmp"},
    Case{"icons/a.bmp", "", "icons", "a.bmp"},
    Case{"a.bmp", "", "", "a.bmp"},
    Case{"", "", "", ""},
    // A GBK character whose trail byte is 0x5C is not a separator.
    Case{"/u/\xB1\x5C\xC4\xDA/lib/x.h", "\xB1\x5C\xC4\xDA", "lib", "x.h"}));

TEST(Pathsplit, BufferOfOneGivesEmptyTexts)
{
    auto got = split("/a/b/c/d.bmp", 1);
    EXPECT_EQ(got.folder1, "");
    EXPECT_EQ(got.folder2, "");
    EXPECT_EQ(got.file, "");
}

TEST(Pathsplit, LongResultIsCutToSizeMinusOne)
{
    auto got = split("/a/library/icons/picture.bmp", 4);
    EXPECT_EQ(got.folder1, "lib");
    EXPECT_EQ(got.folder2, "ico");
    EXPECT_EQ(got.file, "pic");
}

TEST(Pathsplit, NullOrEmptyBuffersAreLeftAlone)
{
    char b[8] = "keep", c[8] = "keep";
    Pathsplit("/x/y/z.c", nullptr, b, c, 8, 0, -3);
    EXPECT_STREQ(b, "keep");
    EXPECT_STREQ(c, "keep");
}

} // namespace

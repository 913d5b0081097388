// The boundary between GBK paths and the file system's names. Narrow literals here are GBK bytes;
// u8 literals are what the file system holds.
#include "fs_name.h"
#include "fs_name_qt.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string utf8(const char8_t *text) { return reinterpret_cast<const char *>(text); }

struct ToFsCase {
    const char *what;
    std::string gbk;
    std::optional<std::string> name;
};

TEST(FsName, GbkPathsBecomeTheFileSystemsNames)
{
    const ToFsCase cases[] = {
        {"ASCII stays", "/home/user/a.vlx", std::string("/home/user/a.vlx")},
        {"empty", "", std::string()},
        {"Chinese folders and names", "/home/用户/桌面/我的程序/闪灯.vlx", utf8(u8"/home/用户/桌面/我的程序/闪灯.vlx")},
        {"a stored \\ separates", "userlib\\中文目录\\库.vlxlib", utf8(u8"userlib/中文目录/库.vlxlib")},
        // "乗" is 0x81 0x5C: its second byte is no separator.
        {"second byte 0x5C is no separator", "乗\\x", utf8(u8"乗/x")},
        {"a lead byte with nothing after it", "abc\x81", std::nullopt},
        {"a lead byte before a control byte", "\x81\x0A", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(fsname::to_fs(c.gbk), c.name) << c.what;
}

struct FromFsCase {
    const char *what;
    std::string name;
    std::optional<std::string> gbk;
};

TEST(FsName, TheFileSystemsNamesComeBackAsGbkOrAreRefused)
{
    const FromFsCase cases[] = {
        {"ASCII stays", "/tmp/x.hex", std::string("/tmp/x.hex")},
        {"desktop folders", utf8(u8"/home/用户/桌面/文档/下载"), std::string("/home/用户/桌面/文档/下载")},
        {"accented letter GBK holds", utf8(u8"café"), std::string("café")},
        {"separators stay as they are", "a\\b", std::string("a\\b")},
        {"a character outside GBK (CJK extension B)", utf8(u8"/home/\U00020000/a"), std::nullopt},
        {"an emoji", utf8(u8"/tmp/\U0001F600.hex"), std::nullopt},
        {"bytes that are no UTF-8", "/tmp/\xB5\xC6.hex", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(fsname::from_fs(c.name), c.gbk) << c.what;
}

TEST(FsName, EveryGbkCharacterGoesOutAndComesBackUnchanged)
{
    int characters = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            auto name = fsname::to_fs(gbk);
            if (!name) continue;  // a code GBK leaves unassigned
            ++characters;
            ASSERT_EQ(fsname::from_fs(*name), gbk) << std::hex << lead << " " << trail;
            ASSERT_EQ(name->find('/'), std::string::npos) << std::hex << lead << " " << trail;
        }
    EXPECT_GT(characters, 21000);  // GBK holds 21886 characters
}

TEST(FsName, RefusalNamesThePathAsFarAsItCanBeRead)
{
    std::string refusal = fsname::refusal_fs(utf8(u8"/home/文档/\U00020000\U00020001/a.vlx"));
    EXPECT_NE(refusal.find("“/home/文档/?\?/a.vlx”"), std::string::npos);
    EXPECT_NE(refusal.find("GBK"), std::string::npos);
    EXPECT_NE(fsname::refusal_fs("/tmp/\xFF\xFE").find("“/tmp/??”"), std::string::npos);
}

// In a GBK path every "\" separates; a name of the file system holding one as a character would
// lead to another file. Texts that are no paths keep it.
TEST(FsName, PathsWithABackslashInsideANameAreRefusedAndSaidSo)
{
    const FromFsCase cases[] = {
        {"plain path", utf8(u8"/tmp/输出/新.hex"), std::string("/tmp/输出/新.hex")},
        {"a backslash inside a file name", utf8(u8"/tmp/输出/新\\名.hex"), std::nullopt},
        {"a backslash inside a folder name", "/tmp/a\\b/c.vlx", std::nullopt},
        {"a quote is a character like any other", utf8(u8"/tmp/新\"名\".hex"), std::string("/tmp/新\"名\".hex")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(fsname::path_from_fs(c.name), c.gbk) << c.what;
        EXPECT_EQ(fsname::from_qt(QString::fromStdString(c.name)), c.gbk) << c.what;
    }
    EXPECT_EQ(fsname::from_fs("a\\b"), std::string("a\\b"));
    const std::string refusal = fsname::refusal_fs(utf8(u8"/tmp/输出/新\\名.hex"));
    EXPECT_NE(refusal.find("“/tmp/输出/新\\名.hex”"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("反斜杠"), std::string::npos) << refusal;
    EXPECT_EQ(fsname::refusal_fs(utf8(u8"/tmp/\U00020000\\a")).find("反斜杠"), std::string::npos);
}

TEST(FsName, QtPathsOfBytesThatAreNoUtf8AreRefused)
{
    EXPECT_EQ(fsname::from_qt(QString::fromUtf8(u8"/tmp/桌面/a.vlx")), std::string("/tmp/桌面/a.vlx"));
    // How Qt shows a name on disk that is no UTF-8: no file has that name.
    EXPECT_EQ(fsname::from_qt(QString::fromUtf8("/tmp/\xB5\xC6.vlx")), std::nullopt);
    EXPECT_EQ(fsname::to_qt("我的程序\\闪灯.vlx"), QString::fromUtf8(u8"我的程序/闪灯.vlx"));
}

TEST(FsName, ExecArgumentsAreTurnedButKeepTheirBackslashes)
{
    auto args = fsname::exec_args({"/opt/编译器/sdcc", "-D X=\\1", "闪灯.c"});
    ASSERT_TRUE(args);
    EXPECT_EQ(*args, (std::vector<std::string>{utf8(u8"/opt/编译器/sdcc"), "-D X=\\1", utf8(u8"闪灯.c")}));
    EXPECT_FALSE(fsname::exec_args({"ok", "\x81"}));
}

class FsNameFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = ::testing::TempDir() + "fsname-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;  // ASCII: the same in both forms
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path disk(const char8_t *relative) const { return fs::path(root) / fs::path(relative); }
    std::string root;
};

TEST_F(FsNameFiles, CallsOnGbkPathsMakeAndFindTheUtf8Names)
{
    fs::create_directory(disk(u8"中文目录"));
    const std::string hex = root + "/中文目录/闪灯.hex";
    std::FILE *f = fsname::fopen(hex, "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(":00000001FF\n", f);
    std::fclose(f);
    EXPECT_TRUE(fs::is_regular_file(disk(u8"中文目录/闪灯.hex")));
    EXPECT_TRUE(fsname::is_file(hex));
    EXPECT_TRUE(fsname::is_dir(root + "/中文目录"));

    ASSERT_EQ(fsname::rename(hex, root + "/中文目录/流水灯.hex"), 0);
    EXPECT_TRUE(fs::is_regular_file(disk(u8"中文目录/流水灯.hex")));
    EXPECT_FALSE(fs::exists(disk(u8"中文目录/闪灯.hex")));

    std::string temporary = root + "/中文目录/临时.XXXXXX";
    int fd = fsname::mkstemp(temporary);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(temporary.rfind(root + "/中文目录/临时.", 0), 0u);
    EXPECT_TRUE(fsname::is_file(temporary));
    EXPECT_EQ(fsname::unlink(temporary), 0);
    EXPECT_FALSE(fsname::is_file(temporary));

    EXPECT_EQ(fsname::fopen("abc\x81", "rb"), nullptr);
    EXPECT_EQ(errno, EILSEQ);
}

// A regular file is read up to a limit, and a longer one says so, also when it is sparse and far
// longer than any buffer; a FIFO without a writer, a folder and a missing file are refused unread.
TEST_F(FsNameFiles, RegularFilesAreReadUpToALimit)
{
    const std::string file = root + "/读.txt";
    struct Case {
        std::size_t size, limit;
        bool more;
    } cases[] = {{0, 0, false}, {0, 5, false}, {5, 5, false}, {6, 5, true}, {5, 100, false},
                 {200000, 200000, false}, {200001, 200000, true}, {std::size_t{1} << 40, 10, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, limit " + std::to_string(c.limit));
        std::string bytes;
        for (std::size_t i = 0; i < std::min(c.size, std::size_t{300000}); ++i) bytes += static_cast<char>('a' + i % 26);
        std::ofstream(disk(u8"读.txt"), std::ios::binary) << bytes;
        if (c.size > bytes.size()) fs::resize_file(disk(u8"读.txt"), c.size);  // sparse
        const std::optional<fsname::RegularBytes> read = fsname::read_regular(file, c.limit);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->more, c.more);
        EXPECT_EQ(read->bytes, bytes.substr(0, c.limit));
    }
    ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);
    fs::create_directory(disk(u8"目录"));
    for (const auto &[path, error] : {std::pair{root + "/fifo", EINVAL}, {root + "/目录", EISDIR}, {root + "/无", ENOENT}}) {
        errno = 0;
        EXPECT_FALSE(fsname::read_regular(path, 10)) << path;
        EXPECT_EQ(errno, error) << path;
    }
}

TEST_F(FsNameFiles, ListingsGiveGbkNamesAndSetApartNamesGbkCannotHold)
{
    std::ofstream(disk(u8"闪灯.vlx")) << "x";
    std::ofstream(disk(u8"\U00020000.vlx")) << "x";
    std::ofstream(fs::path(root) / "\xB5\xC6.vlx") << "x";  // a name of bytes that are no UTF-8
    fs::create_directory(disk(u8"用户库"));
    std::ofstream(disk(u8"旧\\名.vlx")) << "x";
    std::vector<std::string> refused;
    auto entries = fsname::list_dir(root, &refused);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    // In GBK byte order.
    EXPECT_EQ((*entries)[0].name, "闪灯.vlx");
    EXPECT_TRUE((*entries)[0].is_file);
    EXPECT_EQ((*entries)[1].name, "用户库");
    EXPECT_TRUE((*entries)[1].is_dir);
    EXPECT_EQ(refused.size(), 3u);
    EXPECT_FALSE(fsname::list_dir(root + "/没有"));
}

TEST_F(FsNameFiles, CurrentFolderComesBackInGbkOrNotAtAll)
{
    fs::path before = fs::current_path();
    fs::create_directory(disk(u8"当前目录"));
    ASSERT_EQ(fsname::change_dir(root + "/当前目录"), 0);
    EXPECT_EQ(fsname::current_dir(), root + "/当前目录");
    fs::create_directory(disk(u8"\U00020000"));
    fs::current_path(disk(u8"\U00020000"));
    EXPECT_EQ(fsname::current_dir(), std::nullopt);
    fs::create_directory(disk(u8"前\\后"));
    fs::current_path(disk(u8"前\\后"));
    EXPECT_EQ(fsname::current_dir(), std::nullopt);
    fs::current_path(before);
}

TEST(FsName, EnvironmentValuesComeBackInGbk)
{
    ::setenv("FSNAME_TEST_DIR", reinterpret_cast<const char *>(u8"/tmp/临时"), 1);
    EXPECT_EQ(fsname::getenv("FSNAME_TEST_DIR"), std::string("/tmp/临时"));
    ::setenv("FSNAME_TEST_DIR", reinterpret_cast<const char *>(u8"/tmp/\U00020000"), 1);
    EXPECT_EQ(fsname::getenv("FSNAME_TEST_DIR"), std::nullopt);
    ::unsetenv("FSNAME_TEST_DIR");
    EXPECT_EQ(fsname::getenv("FSNAME_TEST_DIR"), std::nullopt);
}

}  // namespace

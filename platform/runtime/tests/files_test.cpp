#include "runtime.h"
#include "runtime_testing.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("rt_files_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // A path in the test's folder as the programs pass it: GBK bytes.
    std::string at(const std::string &gbkName) const { return dir.string() + "/" + gbkName; }
    // The same file on disk (UTF-8 names).
    fs::path disk(const std::string &gbkName) const { return dir / rt_gbk_to_utf8(gbkName); }
    void write(const std::string &gbkName, const std::string &content) const
    {
        std::ofstream(disk(gbkName), std::ios::binary) << content;
    }
    fs::path dir;
};

TEST_F(Files, GetFileInfoTellsFilesAndTheirSize)
{
    write("工程.zel", "12345");
    long size = -1;
    EXPECT_EQ(GetFileInfo(at("工程.zel").c_str(), &size), 1);
    EXPECT_EQ(size, 5);
    std::string backslashed = at("工程.zel");
    backslashed[backslashed.rfind('/')] = '\\';
    EXPECT_EQ(GetFileInfo(backslashed.c_str(), &size), 1);
    size = -1;
    EXPECT_EQ(GetFileInfo(at("没有.zel").c_str(), &size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(GetFileInfo(dir.c_str(), &size), 0) << "a folder is not a file";
    EXPECT_EQ(GetFileInfo(at("工程.zel").c_str(), nullptr), 1);
}

TEST_F(Files, CopyMakesOrReplacesTheTargetAndFailsWithoutHarm)
{
    write("源.hex", "new image");
    ASSERT_EQ(CVI_CopyFile(at("源.hex").c_str(), at("新.hex").c_str()), 0);
    EXPECT_EQ(slurp(disk("新.hex")), "new image");
    write("旧.hex", "an older and longer image");
    ASSERT_EQ(CVI_CopyFile(at("源.hex").c_str(), at("旧.hex").c_str()), 0);
    EXPECT_EQ(slurp(disk("旧.hex")), "new image");
    EXPECT_EQ(CVI_CopyFile(at("源.hex").c_str(), at("源.hex").c_str()), 0);
    EXPECT_EQ(slurp(disk("源.hex")), "new image");

    write("保留.hex", "kept");
    EXPECT_LT(CVI_CopyFile(at("没有.hex").c_str(), at("保留.hex").c_str()), 0);
    EXPECT_EQ(slurp(disk("保留.hex")), "kept");
    EXPECT_LT(CVI_CopyFile(at("源.hex").c_str(), at("无此目录/x.hex").c_str()), 0);
    EXPECT_LT(CVI_CopyFile(at("源.hex").c_str(), dir.c_str()), 0) << "a folder as the target";
    EXPECT_TRUE(fs::is_directory(dir));
    // Nothing left behind but the files made above.
    int files = 0;
    for ([[maybe_unused]] auto &e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 4);
}

// The old target is replaced by one rename, never deleted first (a failed rename would lose it),
// and the temporary name is one no user file has.
TEST_F(Files, CopyRenamesOverTheTargetInOneStep)
{
    write("源.hex", "new image");
    write("旧.hex", "the user's older image");
    write("旧.hex.rt-copy", "a user file of that name");
    int watch = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_DELETE | IN_MOVED_TO), 0);
    ASSERT_EQ(CVI_CopyFile(at("源.hex").c_str(), at("旧.hex").c_str()), 0);

    std::vector<std::pair<uint32_t, std::string>> events;
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char *p = buffer; p < buffer + n;) {
            auto *event = reinterpret_cast<inotify_event *>(p);
            events.emplace_back(event->mask & (IN_DELETE | IN_MOVED_TO), event->len ? event->name : "");
            p += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    const std::string target = disk("旧.hex").filename().string();
    EXPECT_EQ(std::count(events.begin(), events.end(), std::make_pair(uint32_t{IN_DELETE}, target)), 0)
        << "the old target was deleted before the new one took its name";
    EXPECT_EQ(std::count(events.begin(), events.end(), std::make_pair(uint32_t{IN_MOVED_TO}, target)), 1);
    EXPECT_EQ(slurp(disk("旧.hex")), "new image");
    EXPECT_EQ(slurp(disk("旧.hex.rt-copy")), "a user file of that name");
    int files = 0;
    for ([[maybe_unused]] auto &e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 3) << "no temporary file is left behind";
}

TEST_F(Files, DeleteRemovesFilesOnly)
{
    write("删.txt", "x");
    EXPECT_EQ(CVI_DeleteFile(at("删.txt").c_str()), 0);
    EXPECT_FALSE(fs::exists(disk("删.txt")));
    EXPECT_LT(CVI_DeleteFile(at("删.txt").c_str()), 0);
    fs::create_directory(disk("目录"));
    EXPECT_LT(CVI_DeleteFile(at("目录").c_str()), 0);
    EXPECT_TRUE(fs::is_directory(disk("目录")));
}

TEST_F(Files, RenameMovesButNeverOverwrites)
{
    write("甲.zel", "A");
    write("乙.zel", "B");
    EXPECT_EQ(RenameFile(at("甲.zel").c_str(), at("丙.zel").c_str()), 0);
    EXPECT_FALSE(fs::exists(disk("甲.zel")));
    EXPECT_EQ(slurp(disk("丙.zel")), "A");
    EXPECT_LT(RenameFile(at("丙.zel").c_str(), at("乙.zel").c_str()), 0);
    EXPECT_EQ(slurp(disk("丙.zel")), "A");
    EXPECT_EQ(slurp(disk("乙.zel")), "B");
    EXPECT_LT(RenameFile(at("没有.zel").c_str(), at("丁.zel").c_str()), 0);
    EXPECT_FALSE(fs::exists(disk("丁.zel")));
}

TEST(Delay, BlocksForTheTimeAndServesEventsMeanwhile)
{
    rt_test::start();
    bool fired = false;
    QTimer::singleShot(30, [&] { fired = true; });
    QElapsedTimer clock;
    clock.start();
    Delay(0.2);
    EXPECT_GE(clock.elapsed(), 195);
    EXPECT_TRUE(fired);
    clock.restart();
    Delay(0);
    EXPECT_LT(clock.elapsed(), 100);
}

}  // namespace

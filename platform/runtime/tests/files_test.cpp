#include "runtime.h"
#include "runtime_testing.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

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

// Project file format: version mark, block count, name counters and the number conversions.
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "store_test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace store_test;

namespace {

class ProjectFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        project_store = Ini_New(1);
    }
    void TearDown() override
    {
        Ini_Dispose(project_store);
        project_store = nullptr;
    }
    static void put(const char *sec, const char *item, const char *value)
    {
        Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status, sec, item, value);
    }
    static std::string read(const char *sec, const char *item)
    {
        char buf[200];
        Zelkor_read_file_Ini(project_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", sec, item,
                             &ini_found_flag, buf, 100);
        return ini_found_flag == 1 ? buf : "<missing>";
    }
    static std::string count() { return read("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"); }
};

TEST_F(ProjectFile, EachPlacedBlockIsCountedOnce)
{
    for (int i = 0; i < 3; ++i) {
        put(std::to_string(zelkor_block_section(i)).c_str(), "zelkor_control_type", "CTRL_PICTURE_TOGGLE_BUTTON");
        zelkor_detect_control_numbers_in_file();
        EXPECT_EQ(count(), std::to_string(i + 1));
        EXPECT_EQ(zelkor_return_all_ctrl_numbers(""), i + 1);
    }
}

struct CountCase {
    const char *stored;  // null: no count item
    int strict;          // what the count readers give
    const char *after;   // the item after one increment
};

class BlockCount : public ProjectFile, public ::testing::WithParamInterface<CountCase> {};

TEST_P(BlockCount, ReadStrictlyAndIncrementedByDigitArithmetic)
{
    const CountCase &c = GetParam();
    if (c.stored)
        put("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", c.stored);
    EXPECT_EQ(zelkor_return_all_ctrl_numbers(nullptr), c.strict);
    EXPECT_EQ(zelkor_return_all_ctrl_numbers_FileHandle(project_store, nullptr), c.strict);
    zelkor_detect_control_numbers_in_file();
    EXPECT_EQ(count(), c.after);
}

INSTANTIATE_TEST_SUITE_P(ProjectFile, BlockCount,
                         ::testing::Values(CountCase{nullptr, 0, "1"}, CountCase{"7", 7, "8"}, CountCase{"9", 9, "10"},
                                           CountCase{"99999", 99999, "100000"}, CountCase{"000007", 7, "1"},
                                           // characters are not checked to be digits
                                           CountCase{" 12 ", 12, "-15895"}, CountCase{"abc", 0, "5452"},
                                           CountCase{"", 0, "1"}));

TEST(ProjectNumbers, DigitArithmeticCountsOnlyOneToFiveCharacters)
{
    EXPECT_EQ(zelkor_digit_value("123", 0), 123);
    EXPECT_EQ(zelkor_digit_value("99999", 0), 99999);
    EXPECT_EQ(zelkor_digit_value("000007", 0), 0);
    EXPECT_EQ(zelkor_digit_value("", 1), 1);
    EXPECT_EQ(zelkor_digit_value(nullptr, 1), 1);
    EXPECT_EQ(zelkor_digit_value("1a", 0), 10 + ('a' - '0'));
}

TEST(ProjectNumbers, StrictDecimalAllowsBlanksAndNothingElse)
{
    int v = 42;
    EXPECT_EQ(zelkor_strict_decimal(" -12\t", &v), 1);
    EXPECT_EQ(v, -12);
    for (const char *bad : {"", " ", "1x", "x1", "1 2", "2147483648", "--1"}) {
        v = 42;
        EXPECT_EQ(zelkor_strict_decimal(bad, &v), 0) << bad;
        EXPECT_EQ(v, 42) << bad;
    }
}

TEST_F(ProjectFile, NameCountersStartAtOneAndCountUp)
{
    EXPECT_EQ(zelkor_variety_define_com_cn(), 1);
    EXPECT_EQ(read("zelkor_varieties", "zelkor_variety_numbers_com_cn"), "1");
    EXPECT_EQ(zelkor_variety_define_com_cn(), 2);
    EXPECT_EQ(zelkor_variety_define_for(), 1);
    EXPECT_EQ(zelkor_variety_define_com_cn(), 3);
    put("zelkor_varieties", "zelkor_variety_numbers_key", "123456");
    EXPECT_EQ(zelkor_variety_define_for(), 2);
    EXPECT_EQ(read("zelkor_varieties", "zelkor_variety_numbers_key"), "2");
}

TEST_F(ProjectFile, CountersDoNothingWithoutAProject)
{
    Ini_Dispose(project_store);
    project_store = nullptr;
    zelkor_detect_control_numbers_in_file();
    EXPECT_EQ(zelkor_variety_define_for(), 0);
    EXPECT_EQ(zelkor_return_all_ctrl_numbers(""), 0);
}

class Version : public ProjectFile, public ::testing::WithParamInterface<const char *> {};

TEST_P(Version, MissingOrZeroMarkIsRefusedWithTheOldFileMessage)
{
    if (GetParam())
        put("Zelkor_FileSystemVerion", "FileSystemVerion", GetParam());
    rt_test::answerMessageBox(IDOK);
    EXPECT_EQ(Zelkor_FileSystemVersion(project_store), 0);
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].api, "MessageBoxA");
    EXPECT_EQ(rt_test::popups()[0].text, "您好！此文件系统为旧系统，请先运行安装目录下面的升级程序进行升级！！");
    EXPECT_EQ(rt_test::popups()[0].title, "文件升级提示");
    EXPECT_EQ(rt_test::popups()[0].style, MB_OK | MB_ICONWARNING);
}

INSTANTIATE_TEST_SUITE_P(ProjectFile, Version, ::testing::Values(nullptr, "abc", "0", ""));

TEST_F(ProjectFile, AnyOtherWholeNumberIsAccepted)
{
    put("Zelkor_FileSystemVerion", "FileSystemVerion", "2");
    EXPECT_EQ(Zelkor_FileSystemVersion(project_store), 2);
    EXPECT_TRUE(rt_test::popups().empty());
}

TEST_F(ProjectFile, SavingAnEmptyProjectAddsTheMarkSoItOpens)
{
    TempDir dir;
    ASSERT_EQ(Ini_WriteToFile(project_store, dir.file("zelkor.vlx").c_str()), 0);
    EXPECT_EQ(slurp(dir.file("zelkor.vlx")), "");
    ASSERT_EQ(Zelkor_SetFileSystemVersion(project_store), 0);
    ASSERT_EQ(Ini_WriteToFile(project_store, dir.file("zelkor.vlx").c_str()), 0);
    Store opened;
    ASSERT_EQ(Ini_ReadFromFile(opened, dir.file("zelkor.vlx").c_str()), 0);
    EXPECT_EQ(Zelkor_FileSystemVersion(opened), 1);
    EXPECT_TRUE(rt_test::popups().empty());
}

}  // namespace

// Project file format: version mark, block count, name counters and the number conversions.
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "store_test_util.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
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

// The largest file the format holds: one block section and the project's own sections with every
// item at its value limit, each value of blanks (a shifted blank is written as four bytes), stay
// within what the bound counts for them; a file one byte over the bound is refused unread.
TEST_F(ProjectFile, TheLargestFileOfTheFormatIsWithinTheBoundAndOneByteMoreIsRefused)
{
    namespace size = zelkor_format_size;
    const std::string block_section = std::to_string(130 + 80 * (ZELKOR_MAX_COUNT - 1));
    const auto fill = [](const char *section, const std::string &item, long long limit) {
        put(section, item.c_str(), std::string(static_cast<std::size_t>(limit), ' ').c_str());
    };
    for (const char *item : {"zelkor_control_type", "zelkor_control_name", "zelkor_control_ID", "zelkor_control_NO",
                             "zelkor_ctrl_cn_name"})
        fill(block_section.c_str(), item, size::short_value_limit);
    for (int k = 1; k <= 3 + size::library_arguments; ++k)
        fill(block_section.c_str(), "zelkor_parameter_" + std::to_string(k),
             k <= 6 ? size::value_limit : size::argument_limit);
    fill(block_section.c_str(), "zelkor_user_explain_textbox", size::value_limit);
    fill(block_section.c_str(), "zelkor_user_input_programme_textbox", size::value_limit);
    TempDir dir;
    const std::string block_file = dir.file("block.vlx");
    ASSERT_EQ(Ini_WriteToFile(project_store, block_file.c_str()), 0);
    EXPECT_LE(static_cast<long long>(fs::file_size(block_file)), size::block());

    Store own;
    std::swap(own.h, project_store);
    fill("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", size::short_value_limit);
    fill("Zelkor_FileSystemVerion", "FileSystemVerion", size::short_value_limit);
    fill("zelkor_varieties", "zelkor_variety_numbers_com_cn", size::short_value_limit);
    fill("zelkor_varieties", "zelkor_variety_numbers_key", size::short_value_limit);
    fill("zelkor_init_config_programme_source", "zelkor_parameter_1", size::value_limit);
    fill("zelkor_init_config_programme_source", "zelkor_user_explain_textbox", size::value_limit);
    fill("zelkor_programme_explaination", "zelkor_programme_explaination_text", size::value_limit);
    const std::string own_file = dir.file("own.vlx");
    ASSERT_EQ(Ini_WriteToFile(project_store, own_file.c_str()), 0);
    EXPECT_LE(static_cast<long long>(fs::file_size(own_file)), size::own_sections());
    std::swap(own.h, project_store);

    // Sparse: nothing of it is on disk, and reading it would take hours.
    const std::string over = dir.file("over.vlx");
    std::ofstream(over).close();
    fs::resize_file(over, static_cast<std::uintmax_t>(zelkor_largest_file_size) + 1);
    Store read;
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run-time has threads of its own
    EXPECT_EXIT((alarm(10), std::_Exit(zelkor_read_format_file(read, over.c_str()) == INI_ERR_TOO_LARGE ? 0 : 1)),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace

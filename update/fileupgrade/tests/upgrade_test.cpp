#include "fileupgrade_uir.h"
#include "fs_name.h"
#include "ini_access.h"
#include "project_file.h"
#include "panel.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "upgrade.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Items = std::vector<std::pair<std::string, std::string>>;  // (item, value) of one section
using Sections = std::map<std::string, Items>;

std::string temp_dir()
{
    static const std::string dir = [] {
        std::string pattern = ::testing::TempDir() + "fileupgrade_test_XXXXXX";
        return std::string(::mkdtemp(pattern.data()));
    }();
    return dir;
}

// The folder goes when the tests are over.
class RemoveTempDir : public ::testing::Environment {
    void TearDown() override { std::filesystem::remove_all(temp_dir()); }
};
const auto *const remove_temp_dir = ::testing::AddGlobalTestEnvironment(new RemoveTempDir);

// Paths are GBK, as the program holds them.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(fsname::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(fsname::path(path), std::ios::binary) << bytes;
}

// A file of the older format: shifted names and values, a comment line, and the version mark
// only when one is given.
std::string make_old_file(const std::string &name, const Sections &sections, const char *mark = nullptr)
{
    std::string path = temp_dir() + "/" + name;
    IniText store = Ini_New(1);
    for (const auto &[section, items] : sections)
        for (const auto &[item, value] : items)
            Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item.c_str(),
                           value.c_str());
    if (mark)
        Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, "Zelkor_FileSystemVerion",
                       "FileSystemVerion", mark);
    EXPECT_EQ(Ini_WriteToFile(store, path.c_str()), 0);
    Ini_Dispose(store);
    write_bytes(path, ";made by an older release\r\n" + file_bytes(path));
    return path;
}

// Reads an item back through the shift, as the main program does.
std::string read_back(IniText store, const char *section, const char *item)
{
    static char buffer[ZELKOR_VALUE_SIZE];
    int found = 0;
    Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section, item, &found, buffer,
                         sizeof buffer);
    return found == 1 ? buffer : "<missing>";
}

const Sections project = {
    {"130", {{"zelkor_control_NO", "3"}, {"zelkor_parameter_1", "P1^0=1;"},
             {"zelkor_user_explain_textbox", "点亮\\灯 \"一\"\t二"}}},
    {"210", {{"zelkor_control_NO", "26"}, {"zelkor_parameter_1", std::string(300, 'x') + "中文" + std::string(79, 'y')}}},
    {"zelkor_ctrl_numbers_section", {{"zelkor_ctrl_numbers_key", "2"}}},
};

// A section header as the file holds it.
std::string shifted_header(const std::string &section)
{
    std::string out = "[";
    for (char c : section)
        out += static_cast<char>(static_cast<unsigned char>(c) + ini_shift_1);
    return out + "]";
}

class Upgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = fileupgrade_load_panel();
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
    }
    void TearDown() override { DiscardPanel(panel); }

    // The user picks the file with the browse button; returns the message boxes shown.
    std::vector<std::string> choose(const std::string &path, int expected_boxes = 1)
    {
        rt_test::answerFileSelect(1, path);
        for (int i = 0; i < expected_boxes; ++i)
            rt_test::answerMessageBox(IDOK);
        EXPECT_TRUE(rt_test::click(panel, BTN_SEL_FILE));
        std::vector<std::string> boxes;
        for (const auto &p : rt_test::popups())
            if (p.api == "MessageBoxA") {
                EXPECT_EQ(p.title, "文件升级提示");
                EXPECT_EQ(p.style, MB_OK | MB_ICONWARNING);
                boxes.push_back(p.text);
            }
        EXPECT_EQ(rt_test::pendingAnswers(), 0);
        int dimmed = -1;
        GetPanelAttribute(panel, ATTR_DIMMED, &dimmed);
        EXPECT_EQ(dimmed, 0);
        rt_test::clearRecords();
        return boxes;
    }

    int panel = 0;
};

const std::string success = "恭喜您！文件升级成功！";
const std::string newest = "您好！此文件系统为最新版本，不用再次升级，谢谢！！";

TEST_F(Upgrade, CarriesEveryItemAsStoredAndAddsTheMark)
{
    fsname::mkdir(temp_dir() + "/我的程序");
    for (const char *name : {"plain.vlx", "lib.vlxlib", "我的程序/闪灯.vlx"}) {
        std::string path = make_old_file(name, project);
        EXPECT_EQ(choose(path), std::vector<std::string>{success}) << name;

        IniText result = Ini_New(1);
        ASSERT_EQ(Ini_ReadFromFile(result, path.c_str()), 0);
        EXPECT_EQ(read_back(result, "Zelkor_FileSystemVerion", "FileSystemVerion"), "1");
        int items = 0;
        for (const auto &[section, list] : project)
            for (const auto &[item, value] : list) {
                EXPECT_EQ(read_back(result, section.c_str(), item.c_str()), value) << section << "/" << item;
                ++items;
            }
        EXPECT_EQ(Ini_NumberOfSections(result), static_cast<int>(project.size()) + 1);
        Ini_Dispose(result);
        EXPECT_EQ(file_bytes(path).find(";made by"), std::string::npos) << "comments are not carried over";

        // The same file again: nothing more to do.
        std::string upgraded = file_bytes(path);
        EXPECT_EQ(choose(path), std::vector<std::string>{newest});
        EXPECT_EQ(file_bytes(path), upgraded);
    }
}

TEST_F(Upgrade, MarkDecidesWhetherToUpgrade)
{
    struct Case {
        const char *mark;
        bool upgraded;
    } cases[] = {{"0", true}, {"abc", true}, {"1.5", true}, {"1", false}, {"-3", false}, {"7", false}};
    for (const auto &c : cases) {
        std::string path = make_old_file("marked.vlx", project, c.mark);
        std::string before = file_bytes(path);
        EXPECT_EQ(choose(path), std::vector<std::string>{c.upgraded ? success : newest}) << c.mark;
        if (c.upgraded) {
            IniText result = Ini_New(1);
            Ini_ReadFromFile(result, path.c_str());
            EXPECT_EQ(read_back(result, "Zelkor_FileSystemVerion", "FileSystemVerion"), "1") << c.mark;
            Ini_Dispose(result);
        } else {
            EXPECT_EQ(file_bytes(path), before) << c.mark;
        }
    }
}

TEST_F(Upgrade, CloseBoxEndsTheProgramAsQuitDoes)
{
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "quit button");
        ASSERT_TRUE(closeBox ? rt_test::pressCloseBox(panel) : rt_test::click(panel, QUIT));
        EXPECT_TRUE(rt_test::loopEndsAtOnce());
    }
}

TEST_F(Upgrade, CancelDoesNothing)
{
    rt_test::answerFileSelect(0, "");
    EXPECT_TRUE(rt_test::click(panel, BTN_SEL_FILE));
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].api, "FileSelectPopup");
    EXPECT_EQ(rt_test::popups()[0].title, "请选择待升级文件：");
}

// Files the upgrade must leave exactly as they were, with a message and no success.
TEST_F(Upgrade, BadFilesAreLeftAlone)
{
    std::string long_value(1000000, 'v');  // one byte more than the value buffer can hold
    struct Case {
        const char *name;
        std::string bytes;
        fileupgrade::Outcome outcome;
    } cases[] = {
        {"garbage.vlx", "[130]\r\nyfmjps = 1\r\n\x01\x02 not a line of the format\r\n", fileupgrade::Outcome::NotOlderFormat},
        {"binary.vlx", std::string("\x7f" "ELF\0\0\x03\x3e", 8), fileupgrade::Outcome::NotOlderFormat},
        {"item_first.vlx", "a = 1\r\n[130]\r\nb = 2\r\n", fileupgrade::Outcome::NotOlderFormat},
        {"long_line.vlx", "[130]\r\nb = " + std::string(300, 'z') + "\r\n", fileupgrade::Outcome::NotOlderFormat},
        {"twice.vlx", "[130]\r\nb = 1\r\n\r\n[130]\r\nb = 2\r\n\r\n", fileupgrade::Outcome::NotOlderFormat},
        {"huge.vlx", "", fileupgrade::Outcome::ItemUnreadable},
    };
    {
        IniText store = Ini_New(1);
        Ini_PutString(store, "130", "b", long_value.c_str());
        std::string path = temp_dir() + "/huge.vlx";
        ASSERT_EQ(Ini_WriteToFile(store, path.c_str()), 0);
        Ini_Dispose(store);
        cases[5].bytes = file_bytes(path);
    }
    for (const auto &c : cases) {
        std::string path = temp_dir() + "/" + c.name;
        write_bytes(path, c.bytes);
        EXPECT_EQ(choose(path), std::vector<std::string>{fileupgrade::failure_message(c.outcome)}) << c.name;
        EXPECT_EQ(file_bytes(path), c.bytes) << c.name;
    }
}

// A file cut short still reads as a store: cut inside a quoted value, the value would gain a stray
// quote; cut after a value's first piece, the value would lose its rest. Neither is upgraded.
TEST_F(Upgrade, FilesCutShortAreLeftAlone)
{
    const std::string whole = file_bytes(make_old_file("whole.vlx", project));
    const std::size_t first_piece = whole.find(" Line0001");
    const std::size_t second_piece = whole.find(" Line0002");
    ASSERT_NE(first_piece, std::string::npos);
    ASSERT_NE(second_piece, std::string::npos);
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"inside a quoted value", whole.substr(0, whole.find('"', second_piece) + 10)},
        {"after the first piece", whole.substr(0, whole.find("\r\n", first_piece) + 2)},
        {"inside the first piece's line end", whole.substr(0, whole.find("\r\n", first_piece) + 1)},
        {"before the closing blank line", whole.substr(0, whole.size() - 2)},
    };
    for (const auto &c : cases) {
        std::string path = temp_dir() + "/cut.vlx";
        write_bytes(path, c.bytes);
        EXPECT_EQ(choose(path), std::vector<std::string>{fileupgrade::failure_message(fileupgrade::Outcome::CutShort)})
            << c.what;
        EXPECT_EQ(file_bytes(path), c.bytes) << c.what;
    }
}

// A project cut after the blank line closing one of its block sections still ends whole, but has
// lost its block count and later blocks: refused like any damaged file. A library, whose header
// section "0" holds its own count, is no project and keeps being upgraded.
TEST_F(Upgrade, ProjectsMissingBlocksOrTheirCountAreRefused)
{
    Sections three = project;
    three["290"] = {{"zelkor_control_NO", "14"}};
    three["zelkor_ctrl_numbers_section"] = {{"zelkor_ctrl_numbers_key", "3"}};
    const std::string whole = file_bytes(make_old_file("three.vlx", three));
    const std::size_t third = whole.find(shifted_header("290"));
    ASSERT_NE(third, std::string::npos);
    Sections counted_too_many = project;
    counted_too_many["zelkor_ctrl_numbers_section"] = {{"zelkor_ctrl_numbers_key", "3"}};
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"cut after a block section's blank line", whole.substr(0, third)},
        {"cut before the count", whole.substr(0, whole.find(shifted_header("zelkor_ctrl_numbers_section")))},
        {"a count naming a missing block", file_bytes(make_old_file("counted.vlx", counted_too_many))},
    };
    for (const auto &c : cases) {
        std::string path = temp_dir() + "/damaged.vlx";
        write_bytes(path, c.bytes);
        EXPECT_EQ(choose(path),
                  std::vector<std::string>{fileupgrade::failure_message(fileupgrade::Outcome::NotOlderFormat)})
            << c.what;
        EXPECT_EQ(file_bytes(path), c.bytes) << c.what;
    }

    Sections library = {{"0", {{"zelkor_ctrl_nums", "130"}}}, {"130", {{"zelkor_ctrl_name", "灯"}}}};
    EXPECT_EQ(choose(make_old_file("big.vlxlib", library)), std::vector<std::string>{success});
}

TEST(UpgradeFile, UnreadableAndUnwritableFilesAreReported)
{
    rt_test::start();
    EXPECT_EQ(fileupgrade::upgrade_file((temp_dir() + "/absent.vlx").c_str()), fileupgrade::Outcome::CannotRead);
    std::string folder = temp_dir() + "/folder.vlx";
    ::mkdir(folder.c_str(), 0700);
    EXPECT_EQ(fileupgrade::upgrade_file(folder.c_str()), fileupgrade::Outcome::CannotRead);

    // Larger than the upgrade takes: refused unread (sparse, so nothing is written).
    std::string huge = temp_dir() + "/huge_sparse.vlx";
    std::ofstream(huge).close();
    std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(fileupgrade::largest_upgraded_file) + 1);
    EXPECT_EQ(fileupgrade::upgrade_file(huge.c_str()), fileupgrade::Outcome::TooLarge);
    EXPECT_EQ(std::filesystem::file_size(huge), static_cast<std::uintmax_t>(fileupgrade::largest_upgraded_file) + 1);
    std::filesystem::remove(huge);

    // A file that cannot be replaced: read-only for an ordinary user, immutable for root.
    std::string path = make_old_file("locked.vlx", project);
    std::string before = file_bytes(path);
    std::string dir = temp_dir();
    bool immutable = ::geteuid() == 0;
    if (immutable) {
        if (std::system(("chattr +i " + path + " 2>/dev/null").c_str()) != 0)
            GTEST_SKIP() << "no immutable files here";
    } else {
        ::chmod(dir.c_str(), 0500);
    }
    EXPECT_EQ(fileupgrade::upgrade_file(path.c_str()), fileupgrade::Outcome::CannotWrite);
    if (immutable)
        std::system(("chattr -i " + path).c_str());
    else
        ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(file_bytes(path), before);
}

// A library file of the older format about `size` bytes long (never more), of the items that cost
// the store most for their size: ten of ten bytes in each section.
void write_tiny_items(const std::string &path, long long size)
{
    std::string text = "[/]\r\nabc = 1\r\n\r\n";
    for (int section = 1;; ++section) {
        std::string next = "[s" + std::to_string(section) + "]\r\n";
        for (int item = 0; item < 10; ++item)
            next += "item" + std::to_string(item) + " = vvvvvvvvvv\r\n";
        next += "\r\n";
        if (static_cast<long long>(text.size() + next.size()) > size)
            break;
        text += next;
    }
    write_bytes(path, text);
}

// The upgrade of path in a child process whose address space cannot grow past ceiling bytes: the
// outcome's number, or -1 when the child ended otherwise (out of memory) or ran past 2 minutes.
int upgrade_under_ceiling(const std::string &path, rlim_t ceiling)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{ceiling, ceiling};
        if (::setrlimit(RLIMIT_AS, &limit) == 0)
            ::execl(FILEUPGRADE_CHILD, FILEUPGRADE_CHILD, path.c_str(), static_cast<char *>(nullptr));
        ::_exit(101);
    }
    if (child < 0)
        return -1;
    int status = 0;
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
        if (waited == 1200) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        ::usleep(100 * 1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the upgrade holds is bounded: a file of the largest size it takes, of the items costliest
// to hold, is upgraded within 768 MB of address space, and a larger one is refused with its
// message within the same ceiling (unbounded, 64 MB of such items took about 1.5 GB).
TEST(UpgradeFile, MemoryIsBoundedBySizeRefusal)
{
    const rlim_t ceiling = 768ULL << 20;
    const std::string largest = temp_dir() + "/largest.vlxlib";
    write_tiny_items(largest, fileupgrade::largest_upgraded_file);
    EXPECT_GT(std::filesystem::file_size(largest), static_cast<std::uintmax_t>(fileupgrade::largest_upgraded_file) - 200);
    EXPECT_EQ(upgrade_under_ceiling(largest, ceiling), static_cast<int>(fileupgrade::Outcome::Upgraded));
    std::filesystem::remove(largest);

    const std::string larger = temp_dir() + "/larger.vlxlib";
    write_tiny_items(larger, 4 * fileupgrade::largest_upgraded_file);
    const std::string before = file_bytes(larger);
    EXPECT_EQ(upgrade_under_ceiling(larger, ceiling), static_cast<int>(fileupgrade::Outcome::TooLarge));
    EXPECT_TRUE(file_bytes(larger) == before) << "left as it was";
    std::filesystem::remove(larger);
    EXPECT_STREQ(fileupgrade::failure_message(fileupgrade::Outcome::TooLarge),
                 "您好！此文件超过16MB，太大，无法升级，文件没有改动，谢谢！");
}

}  // namespace

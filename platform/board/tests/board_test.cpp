#include "zelkor_brivale_board.h"
#include "test_child.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>


#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace zelkor_board;
using namespace std::chrono_literals;

// Each test works in a folder of its own, made current for the build.
class Board : public ::testing::Test {
protected:
    void SetUp() override
    {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("board_test_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override
    {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    std::string script(const std::string &name, const std::string &body)
    {
        fs::path p = dir / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        chmod(p.c_str(), 0755);
        return p.string();
    }
    std::string settings(const std::string &text)
    {
        fs::path p = dir / "settings.txt";
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string slurp(const fs::path &p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }
    fs::path old, dir;
};

TEST(BoardSettings, OneArgumentPerLine)
{
    struct Case { const char *text; std::vector<std::string> args; };
    const Case cases[] = {
        {"", {}},
        {"# only a comment\n\n", {}},
        {"make\n-C\n/home/u/my board\n", {"make", "-C", "/home/u/my board"}},
        {"make\r\nall\r\n", {"make", "all"}},                 // written on Windows
        {"tool\n  two  blanks kept \nlast", {"tool", "  two  blanks kept ", "last"}},
        {"a;b\n$(x) `y` | z\n", {"a;b", "$(x) `y` | z"}},     // no shell: nothing is special
    };
    for (const Case &c : cases) EXPECT_EQ(parse_build_command(c.text), c.args) << c.text;
}

std::string utf8(const char8_t *text) { return reinterpret_cast<const char *>(text); }

// The file is GBK (narrow literals here are GBK); a line saved in UTF-8 by another editor is
// found by its number among all lines. Comment lines are not arguments and are not looked at.
TEST(BoardSettings, ArgumentLinesThatAreNoGbkAreFoundByNumber)
{
    // The first reads as GBK too (as other characters), the second does not.
    const std::string other = utf8(u8"/home/用户/开发板"), broken = utf8(u8"/home/用户/板");
    struct Case { std::string text; int line; };
    const Case cases[] = {
        {"make\n-C\n/home/用户/开发板\n", 0},
        {"make\n-C\n/home/支\n", 0},  // GBK that is also UTF-8, of no Chinese character
        {"make\n-C\n" + other + "\n", 3},
        {"make\n-C\n" + broken + "\n", 3},
        {"# " + other + "\nmake\n", 0},
        {"make\r\n\r\n" + other + "\r\n" + other, 3},
        {"make\n-C\n/home/u/\x81\n", 3},  // a lone lead byte
    };
    for (const Case &c : cases) EXPECT_EQ(first_line_not_gbk(c.text), c.line) << c.text;
}

TEST_F(Board, ASettingsLineThatIsNoGbkStartsNothingAndIsNamed)
{
    std::string marker = (dir / "started").string();
    std::string path = settings("# board\n" + script("b.sh", "touch " + marker) + "\n" + utf8(u8"/开发板") + "\n");
    EXPECT_EQ(build_board_project(path, 10s), kNotGbk);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(last_settings_problem(), "您好！开发板编译设置文件“" + path +
                                           "”第3行不是GBK编码的文字，编译没有开始。请用GBK编码保存此文件后再试！");
    settings("# board\n" + script("b.sh", "touch " + marker) + "\n");
    EXPECT_EQ(build_board_project(path, 10s), kNoHex);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_EQ(last_settings_problem(), "");
}

TEST_F(Board, SuccessfulBuildLeavesHexFromTheCurrentDirectory)
{
    std::string tool = script("build.sh", "printf ':00000001FF\\n' > 2.hex; printf '%s|' \"$@\" > args.txt");
    EXPECT_EQ(build_board_project(settings(tool + "\nfirst arg\n$HOME;rm x\n"), 10s), kBuilt);
    EXPECT_EQ(slurp("2.hex"), ":00000001FF\n");
    EXPECT_EQ(slurp("args.txt"), "first arg|$HOME;rm x|");
}

TEST_F(Board, FailuresLeaveNoHexNotEvenAStaleOne)
{
    struct Case { const char *what; std::string settingsText; Result result; };
    const Case cases[] = {
        {"no command", "# nothing set\n", kNoSetting},
        {"missing program", (dir / "no_such_tool").string() + "\n", kCannotStart},
        {"failing build", script("fail.sh", "echo half > 2.hex; exit 2") + "\n", kFailed},
        {"killed build", script("crash.sh", "echo half > 2.hex; kill -9 $$") + "\n", kFailed},
        {"no output", script("quiet.sh", "exit 0") + "\n", kNoHex},
    };
    for (const Case &c : cases) {
        std::ofstream("2.hex") << "stale";
        EXPECT_EQ(build_board_project(settings(c.settingsText), 10s), c.result) << c.what;
        EXPECT_FALSE(fs::exists("2.hex")) << c.what;
    }
    std::ofstream("2.hex") << "stale";
    EXPECT_EQ(build_board_project((dir / "absent.txt").string(), 10s), kNoSetting);
    EXPECT_FALSE(fs::exists("2.hex"));
}

// Stopped by the limit, whether the build ends on the stop's SIGTERM or ignores it (then it is
// killed a little later with all it started).
TEST_F(Board, BuildPastTheLimitIsStoppedWithItsChildren)
{
    for (const char *shield : {"", "trap '' TERM; "}) {
        SCOPED_TRACE(shield);
        fs::remove("child.pid");
        std::string tool = script("slow.sh", std::string(shield) + "echo half > 2.hex; sleep 30 & echo $! > child.pid; wait");
        auto started = std::chrono::steady_clock::now();
        // Long enough for a loaded machine to get the script as far as its child.
        EXPECT_EQ(build_board_project(settings(tool + "\n"), 2s), kTimedOut);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
        EXPECT_FALSE(fs::exists("2.hex"));
        const std::string pid_text = slurp("child.pid");
        ASSERT_FALSE(pid_text.empty()) << "the script never started its child";
        const std::string proc = "/proc/" + std::to_string(std::stoi(pid_text)) + "/stat";
        // Gone, or a zombie waiting for whoever adopted it; a signalled process may take a moment to
        // end, far less than the 30 s it would sleep.
        auto running = [&] {
            std::string stat = slurp(proc);
            return stat.find("(sleep) ") != std::string::npos && stat.find(") Z ") == std::string::npos;
        };
        for (auto waited = 0ms; running() && waited < 5s; waited += 20ms)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(running()) << "the build's own child still runs: " << slurp(proc);
        if (running()) kill(std::stoi(pid_text), SIGKILL);
    }
}

// Whether the process runs (a zombie waiting for whoever adopted it has ended).
bool running(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !stat.empty() && stat.find(") Z ") == std::string::npos;
}

// A launcher ended from outside, even killed outright, takes its build with it: the build has a
// process group of its own, which a signal to the launcher never reached. So does one whose build
// sent its own group a SIGTERM first (as a build tool stopping its jobs does): the guard that ends
// the group is not stopped by it.
TEST_F(Board, AKilledLauncherEndsItsBuild)
{
    const std::string builds[] = {"", "trap '' TERM; kill -TERM 0; "};
    for (const std::string &first : builds)
        for (int signal : {SIGKILL, SIGTERM, SIGINT}) {
            SCOPED_TRACE(first + strsignal(signal));
            std::string tool = script("long.sh", first + "echo $$ > build.pid; sleep 30 & echo $! > child.pid; wait");
            std::string path = settings(tool + "\n");
            fs::remove("build.pid");
            fs::remove("child.pid");
            std::fflush(nullptr);
            // The board library starts no threads, so this process may be forked.
            ASSERT_TRUE(test_child::single_threaded());
            const pid_t launcher = fork();
            ASSERT_GE(launcher, 0);
            if (launcher == 0) {
                alarm(60);
                build_board_project(path, 60s);
                _exit(0);
            }
            for (auto waited = 0ms; slurp("child.pid").empty() && waited < 10s; waited += 10ms)
                std::this_thread::sleep_for(10ms);
            const std::string build = slurp("build.pid"), child = slurp("child.pid");
            kill(launcher, signal);
            int status = 0;
            waitpid(launcher, &status, 0);
            ASSERT_FALSE(child.empty()) << "the build never started its child";
            const pid_t pids[] = {std::stoi(build), std::stoi(child)};
            for (pid_t pid : pids) {
                for (auto waited = 0ms; running(pid) && waited < 5s; waited += 20ms)
                    std::this_thread::sleep_for(20ms);
                EXPECT_FALSE(running(pid)) << "still runs without its launcher: " << pid;
                if (running(pid)) kill(pid, SIGKILL);
            }
        }
}

std::string too_large(const std::string &path)
{
    return "您好！开发板编译设置文件“" + path + "”超过128KB，不是一条编译命令，编译没有开始。请检查此文件！";
}

// In a child with a ceiling on time and memory: 0 when the build gives `result` and tells `told`,
// and started (made the marker) only when it had a command to start.
[[noreturn]] void build_and_exit(const std::string &path, Result result, const std::string &told,
                                 const std::string &marker)
{
    const rlimit memory{1L << 30, 1L << 30};
    setrlimit(RLIMIT_AS, &memory);
    alarm(10);
    const Result got = build_board_project(path, 10s);
    std::fprintf(stderr, "result %d, told \"%s\"\n", got, last_settings_problem().c_str());
    _exit(got == result && last_settings_problem() == told && fs::exists(marker) == (result == kNoHex) ? 0 : 1);
}

// The settings file is read only when it is a regular file no larger than a command: a FIFO held
// the launcher for good, an endless device or a huge file took gigabytes. Each in a child with a
// ceiling on time and memory.
TEST_F(Board, SettingsThatAreNoCommandFileAreRefusedUnread)
{
    const std::string marker = (dir / "started").string();
    const std::string command = script("b.sh", "touch " + marker) + "\n";
    ASSERT_EQ(mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero.txt");
    fs::create_directory(dir / "folder.txt");
    std::ofstream(dir / "huge.txt") << command;
    fs::resize_file(dir / "huge.txt", 1LL << 30);
    std::string at_limit = command;
    at_limit += "#" + std::string(kSettingsLimit - at_limit.size() - 2, 'x') + "\n";
    std::ofstream(dir / "at_limit.txt", std::ios::binary) << at_limit;
    std::ofstream(dir / "over.txt", std::ios::binary) << at_limit << "#";
    struct Case { const char *name; Result result; bool told; };
    const Case cases[] = {
        {"fifo.txt", kNoSetting, false},   {"zero.txt", kNoSetting, false}, {"folder.txt", kNoSetting, false},
        {"huge.txt", kTooLarge, true},     {"over.txt", kTooLarge, true},   {"at_limit.txt", kNoHex, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        fs::remove(marker);
        EXPECT_EXIT(build_and_exit(path, c.result, c.told ? too_large(path) : "", marker),
                    ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(Board, ExportedCallReadsTheSettingsBesideTheProgram)
{
    // The test program's folder holds no settings file for the board.
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    ASSERT_FALSE(fs::exists(fs::path(exe).parent_path() / kSettingsFile));
    std::ofstream("2.hex") << "stale";
    EXPECT_EQ(Zelkor_arm_board(), kNoSetting);
    EXPECT_FALSE(fs::exists("2.hex"));
}

}  // namespace

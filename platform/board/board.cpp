// Runs the board project's build as an argument list (no shell), in the current directory, with
// a time limit; only a build that succeeds and leaves "2.hex" leaves one behind.
#include "zelkor_brivale_board.h"

#include "fs_name.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace zelkor_board {
namespace {

namespace fs = std::filesystem;

// GBK, like every path of the system.
std::string program_directory()
{
    if (auto dir = fsname::executable_dir()) return *dir;
    return ".";
}

bool read_text(const std::string &path, std::string &text)
{
    std::ifstream in(fsname::path(path), std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

void remove_hex()
{
    std::error_code ignored;
    fs::remove(kHexFile, ignored);
}

// The child gets its own process group, so a stopped build takes the tools it started with it.
bool start(const std::vector<std::string> &gbkArgs, pid_t &pid)
{
    // The settings file is GBK text like every file of the system; the system takes its own names.
    auto args = fsname::exec_args(gbkArgs);
    if (!args) return false;
    std::vector<char *> argv;
    for (const std::string &a : *args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    int rc = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    return rc == 0;
}

// Waits up to the limit; true with the status when the child ended.
bool wait_until(pid_t pid, std::chrono::milliseconds limit, int &status)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void stop(pid_t pid)
{
    kill(-pid, SIGTERM);
    int status = 0;
    if (!wait_until(pid, std::chrono::seconds(2), status)) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

}  // namespace

namespace {

std::string settings_problem;

// Calls use(line, number) for each argument line of the settings text, numbered from 1 among all
// lines; stops when use returns false.
template <class Use>
void for_each_argument_line(const std::string &settingsText, Use use)
{
    std::istringstream lines(settingsText);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (!use(line, number)) return;
    }
}

}  // namespace

std::vector<std::string> parse_build_command(const std::string &settingsText)
{
    std::vector<std::string> args;
    for_each_argument_line(settingsText, [&](const std::string &line, int) {
        args.push_back(line);
        return true;
    });
    return args;
}

namespace {

// Whether the line is UTF-8 that holds Chinese characters (three-byte forms from U+3000 on), as a
// Linux editor writes it. Such a line often also reads as GBK, as other characters; GBK text
// itself almost never forms UTF-8 of that kind.
bool chinese_utf8(const std::string &line)
{
    bool chinese = false;
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > line.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return false;
        if (length == 3 && c >= 0xE3 && c <= 0xE9) chinese = true;
        i += length;
    }
    return chinese;
}

}  // namespace

int first_line_not_gbk(const std::string &settingsText)
{
    int found = 0;
    for_each_argument_line(settingsText, [&](const std::string &line, int number) {
        if (!fsname::text_to_fs(line) || chinese_utf8(line)) found = number;
        return found == 0;
    });
    return found;
}

std::string last_settings_problem() { return settings_problem; }

Result build_board_project(const std::string &settingsPath, std::chrono::milliseconds limit)
{
    remove_hex();  // a HEX image of an earlier build must not pass for this one
    settings_problem.clear();
    std::string text;
    if (!read_text(settingsPath, text)) return kNoSetting;
    if (int line = first_line_not_gbk(text); line > 0) {
        settings_problem = "您好！开发板编译设置文件“" + settingsPath + "”第" + std::to_string(line) +
                           "行不是GBK编码的文字，编译没有开始。请用GBK编码保存此文件后再试！";
        return kNotGbk;
    }
    std::vector<std::string> args = parse_build_command(text);
    if (args.empty()) return kNoSetting;
    std::fflush(nullptr);
    pid_t pid = 0;
    if (!start(args, pid)) return kCannotStart;
    int status = 0;
    if (!wait_until(pid, limit, status)) {
        stop(pid);
        remove_hex();
        return kTimedOut;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        remove_hex();
        return kFailed;
    }
    std::error_code error;
    return fs::is_regular_file(kHexFile, error) ? kBuilt : kNoHex;
}

}  // namespace zelkor_board

extern "C" int Zelkor_arm_board(void)
{
    using namespace zelkor_board;
    return build_board_project(program_directory() + "/" + kSettingsFile, kTimeLimit);
}

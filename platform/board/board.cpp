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

std::vector<std::string> parse_build_command(const std::string &settingsText)
{
    std::vector<std::string> args;
    std::istringstream lines(settingsText);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        args.push_back(line);
    }
    return args;
}

Result build_board_project(const std::string &settingsPath, std::chrono::milliseconds limit)
{
    remove_hex();  // a HEX image of an earlier build must not pass for this one
    std::string text;
    if (!read_text(settingsPath, text)) return kNoSetting;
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

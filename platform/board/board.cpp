// Runs the board project's build as an argument list (no shell), in the current directory, with
// a time limit; only a build that succeeds and leaves "2.hex" leaves one behind.
#include "zelkor_brivale_board.h"

#include "fs_name.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelkor_board {
namespace {

namespace fs = std::filesystem;

// GBK, like every path of the system.
std::string program_directory()
{
    if (auto dir = fsname::executable_dir()) return *dir;
    return ".";
}

enum class Read { ok, missing, too_large };

// The settings file like every file a user names: a regular file only (a FIFO would hold the
// launcher, a device never ends), read no further than a command can be long.
Read read_settings(const std::string &path, std::string &text)
{
    off_t size = 0;
    std::FILE *file = fsname::fopen_regular(path, &size);
    if (!file) return Read::missing;
    if (size > kSettingsLimit) {
        std::fclose(file);
        return Read::too_large;
    }
    text.assign(static_cast<std::size_t>(kSettingsLimit) + 1, '\0');
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return Read::missing;
    text.resize(got);
    return got > static_cast<std::size_t>(kSettingsLimit) ? Read::too_large : Read::ok;
}

void remove_hex()
{
    std::error_code ignored;
    fs::remove(kHexFile, ignored);
}

[[noreturn]] void tell_and_end(int fd, int error)
{
    (void)!::write(fd, &error, sizeof error);
    _exit(127);
}

void end_group(int) { ::kill(0, SIGKILL); }

// The build runs in a process group of its own, so a stopped build takes the tools it started
// with it. The group is led by a guard that starts the command and passes on how it ended; when
// the launcher ends first (even killed outright), the system tells the guard, which ends the
// whole group, and no build goes on without its launcher. Between fork and exec only calls that
// are safe there: the launcher has threads.
bool start(const std::vector<std::string> &gbkArgs, pid_t &pid)
{
    // The settings file is GBK text like every file of the system; the system takes its own names.
    auto args = fsname::exec_args(gbkArgs);
    if (!args) return false;
    std::vector<char *> argv;
    for (const std::string &a : *args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) return false;
    const pid_t launcher = ::getpid();
    pid = ::fork();
    if (pid == 0) {
        ::close(failure[0]);
        ::setpgid(0, 0);
        struct sigaction hang_up {};
        hang_up.sa_handler = end_group;
        ::sigaction(SIGHUP, &hang_up, nullptr);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGTERM, &ignore, nullptr);  // the stop's SIGTERM is for the build; the guard waits
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        if (::prctl(PR_SET_PDEATHSIG, SIGHUP) != 0 || ::getppid() != launcher) end_group(0);
        const pid_t build = ::fork();
        if (build == 0) {
            struct sigaction plain {};
            plain.sa_handler = SIG_DFL;
            ::sigaction(SIGHUP, &plain, nullptr);
            ::sigaction(SIGTERM, &plain, nullptr);
            ::execvp(argv[0], argv.data());
            tell_and_end(failure[1], errno);
        }
        if (build < 0) tell_and_end(failure[1], errno);
        ::close(failure[1]);
        int status = 0;
        while (::waitpid(build, &status, 0) < 0 && errno == EINTR) {
        }
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    ::close(failure[1]);
    if (pid > 0) ::setpgid(pid, pid);  // the group is there for a stop however soon it comes
    if (pid < 0) {
        ::close(failure[0]);
        return false;
    }
    // The end of the pipe closes at the exec; an error number comes through it when there was none.
    int error = 0;
    ssize_t got;
    while ((got = ::read(failure[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(failure[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    return true;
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
    switch (read_settings(settingsPath, text)) {
    case Read::missing: return kNoSetting;
    case Read::too_large:
        settings_problem = "您好！开发板编译设置文件“" + settingsPath + "”超过" +
                           std::to_string(kSettingsLimit / 1024) + "KB，不是一条编译命令，编译没有开始。请检查此文件！";
        return kTooLarge;
    case Read::ok: break;
    }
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

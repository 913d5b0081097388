#include "test_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>

#include <gtest/gtest.h>

extern char **environ;

namespace test_child {

namespace {

constexpr const char *role_variable = "BRIVALE_TEST_ROLE";
constexpr const char *args_variable = "BRIVALE_TEST_ROLE_ARGS";
constexpr char separator = '\x1f';

long long now_ms()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

std::map<std::string, Role> &roles()
{
    static std::map<std::string, Role> all;
    return all;
}

std::vector<std::string> split(const std::string &joined)
{
    std::vector<std::string> parts;
    if (joined.empty()) return parts;
    std::string::size_type from = 0;
    for (;;) {
        const auto at = joined.find(separator, from);
        parts.push_back(joined.substr(from, at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

// In a child, the role runs once the program is up, in place of the tests.
class RunRole : public ::testing::EmptyTestEventListener {
    void OnTestProgramStart(const ::testing::UnitTest &) override
    {
        const char *name = std::getenv(role_variable);
        if (!name) return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const auto role = roles().find(name);
        const char *args = std::getenv(args_variable);
        const int code = role == roles().end() ? 126 : role->second(split(args ? args : ""));
        std::fflush(nullptr);
        std::_Exit(code);
    }
};

const int installed = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunRole);
    return 0;
}();

}  // namespace

Register::Register(const char *name, Role role) { roles()[name] = role; }

bool single_threaded()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status) return false;
    char line[256];
    int threads = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "Threads: %d", &threads) == 1) break;
    std::fclose(status);
    return threads == 1;
}

std::vector<std::string> role_environment(const std::string &role, const std::vector<std::string> &args)
{
    std::string joined;
    for (std::size_t i = 0; i < args.size(); ++i) joined += (i ? std::string(1, separator) : "") + args[i];
    return {std::string(role_variable) + "=" + role, std::string(args_variable) + "=" + joined};
}

void become(const std::string &program, const std::vector<std::string> &entries)
{
    ::unsetenv(role_variable);
    ::unsetenv(args_variable);
    for (const std::string &entry : entries) {
        const auto equals = entry.find('=');
        if (equals != std::string::npos) ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
    }
    std::fflush(nullptr);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    ::execv(program.c_str(), argv);
    std::_Exit(127);
}

Child::Child(const std::string &role, const std::vector<std::string> &args, int deadline_seconds)
    : deadline_ms_(now_ms() + deadline_seconds * 1000LL)
{
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind(std::string(role_variable) + "=", 0) != 0 && entry.rfind(std::string(args_variable) + "=", 0) != 0)
            environment.push_back(entry);
    }
    for (const std::string &e : role_environment(role, args)) environment.push_back(e);
    std::vector<char *> envp;
    for (std::string &e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    char name[] = "test-child";
    char *argv[] = {name, nullptr};
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return;
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::fflush(nullptr);
    if (posix_spawn(&pid_, "/proc/self/exe", nullptr, &attributes, argv, envp.data()) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
}

pid_t Child::pid() const { return pid_; }

Child::~Child()
{
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);  // what it started in its group too
    if (!ended_) ::waitpid(pid_, &status_, 0);
}

int Child::wait(int *signal)
{
    if (signal) *signal = 0;
    if (pid_ <= 0) return -1;
    while (!ended_) {
        const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            break;
        }
        if (done < 0) return -1;
        if (now_ms() >= deadline_ms_) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            ended_ = true;
            ADD_FAILURE() << "a test's child ran past its deadline";
            return -1;
        }
        ::usleep(5000);
    }
    if (WIFSIGNALED(status_) && signal) *signal = WTERMSIG(status_);
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace test_child

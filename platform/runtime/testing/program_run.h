// Header only, for tests that start a whole program for real: headless, with the window probe
// preloaded, in its own process group, for at most a minute. The probe's report, how the program
// ended, the time until it reported and the program's peak memory.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "test_child.h"

extern char **environ;

namespace program_run {

struct ProgramRun {
    int exit_code = -1;
    std::string output;
    std::chrono::milliseconds took{};
    long peak_kb = 0;
};

// Runs program in folder (its current directory too) with the probe at probe_path; extra is added
// to the environment. With through_role, this test program is started in its place to play that
// role (a test_child role, which gets the program's path and the probe's environment entry, does
// its part and becomes the program with that entry, or ends with 125 when its part fails). Everything the child needs is made before the fork, and
// it calls nothing but the system until the exec: programs run side by side, from threads.
inline ProgramRun run(const std::filesystem::path &folder, const std::string &program, const std::string &probe_path,
                      const std::string &extra = {}, const std::string &through_role = {})
{
    const std::string path = (folder / program).string();
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) environment.emplace_back(*e);
    if (!extra.empty()) environment.push_back(extra);
    // The probe is preloaded into the program alone: it takes itself out of what the program starts.
    const std::string preload = "LD_PRELOAD=" + probe_path;
    if (through_role.empty()) environment.push_back(preload);
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
    if (!through_role.empty())
        for (const std::string &e : test_child::role_environment(through_role, {path, preload})) environment.push_back(e);
    const std::string started = through_role.empty() ? path : test_child::self;
    std::vector<char *> envp;
    for (std::string &e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], 1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        if (::chdir(folder.c_str()) != 0) _exit(126);
        ::execve(started.c_str(), argv, envp.data());
        _exit(127);
    }
    ::close(out[1]);
    ProgramRun result;
    const auto deadline = start + std::chrono::seconds(60);
    char buffer[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0 || ::poll(&p, 1, left) <= 0) break;
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    result.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    ::close(out[0]);
    ::kill(-pid, SIGKILL);  // anything it left running in its group
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peak_kb = usage.ru_maxrss;
    return result;
}

}  // namespace program_run

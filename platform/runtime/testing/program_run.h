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

extern char **environ;

namespace program_run {

struct ProgramRun {
    int exit_code = -1;
    std::string output;
    std::chrono::milliseconds took{};
    long peak_kb = 0;
};

// Runs program in folder (its current directory too) with the probe at probe_path; extra is added
// to the environment; in_child (when given) runs in the child first, which ends with 125 when it
// fails. Everything the child needs is made before the fork: programs run side by side, from threads.
template <class InChild>
ProgramRun run(const std::filesystem::path &folder, const std::string &program, const std::string &probe_path,
               const std::string &extra, InChild in_child)
{
    const std::string path = (folder / program).string();
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) environment.emplace_back(*e);
    if (!extra.empty()) environment.push_back(extra);
    environment.push_back("LD_PRELOAD=" + probe_path);
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("QTWEBENGINE_DISABLE_SANDBOX=1");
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
        if (!in_child()) _exit(125);
        if (::chdir(folder.c_str()) != 0) _exit(126);
        ::execve(path.c_str(), argv, envp.data());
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

inline ProgramRun run(const std::filesystem::path &folder, const std::string &program, const std::string &probe_path,
                      const std::string &extra = {})
{
    return run(folder, program, probe_path, extra, [] { return true; });
}

}  // namespace program_run

// Every program started where no window system can be reached ends with -1 and shows nothing,
// instead of being aborted by the toolkit.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> programs()
{
    std::vector<std::string> list;
    std::ifstream all(BRIVALE_PROGRAM_LIST);
    for (std::string path; std::getline(all, path);)
        if (!path.empty()) list.push_back(path);
    return list;
}

struct Ending {
    bool exited = false;
    int code = -1;
    int signal = 0;
};

// Runs the program with the environment changed as given ("NAME" alone removes NAME), in an empty
// folder of its own so nothing it might write lands anywhere else.
Ending run(const std::string &program, const std::vector<std::string> &changes)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("no_display_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::string> environment;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool changed = false;
        for (const auto &c : changes) changed |= c.substr(0, c.find('=')) == name;
        if (!changed) environment.push_back(entry);
    }
    for (const auto &c : changes)
        if (c.find('=') != std::string::npos) environment.push_back(c);
    std::vector<char *> envp;
    for (auto &e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) _exit(120);
        char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
        ::execve(program.c_str(), argv, envp.data());
        _exit(121);
    }
    Ending ending;
    int status = 0;
    for (int waited_ms = 0;; waited_ms += 20) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (waited_ms > 60000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << program << " was still running after a minute";
            break;
        }
        ::usleep(20000);
    }
    std::filesystem::remove_all(folder);
    ending.exited = WIFEXITED(status);
    ending.code = ending.exited ? WEXITSTATUS(status) : -1;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return ending;
}

TEST(NoDisplay, EveryProgramEndsWithMinusOne)
{
    const auto list = programs();
    ASSERT_GE(list.size(), 16u);
    for (const auto &program : list) {
        SCOPED_TRACE(program);
        const Ending ending = run(program, {"QT_QPA_PLATFORM=xcb", "DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_TRUE(ending.exited) << "ended by signal " << ending.signal;
        EXPECT_EQ(ending.code, 255);
    }
}

// Without any choice of window system the toolkit's own default is tried, with the same result.
TEST(NoDisplay, TheDefaultWindowSystemIsTriedToo)
{
    for (const auto &program : programs()) {
        if (std::filesystem::path(program).filename() != "brivale") continue;
        const Ending ending = run(program, {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"});
        EXPECT_TRUE(ending.exited) << "ended by signal " << ending.signal;
        EXPECT_EQ(ending.code, 255);
        return;
    }
    FAIL() << "the main program is not among the programs";
}

}  // namespace

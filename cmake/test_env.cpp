// Every test program runs headless, whether started by ctest or by hand.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Every process below this one, found through /proc.
std::vector<pid_t> descendants()
{
    std::multimap<pid_t, pid_t> children;
    if (DIR *proc = opendir("/proc")) {
        while (dirent *entry = readdir(proc)) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
            std::string stat;
            if (pid <= 0 || !std::getline(std::ifstream(std::string("/proc/") + entry->d_name + "/stat"), stat))
                continue;
            int parent = 0;
            char state = 0;
            const auto name_end = stat.rfind(')');
            if (name_end != std::string::npos && std::sscanf(stat.c_str() + name_end + 1, " %c %d", &state, &parent) == 2)
                children.emplace(parent, pid);
        }
        closedir(proc);
    }
    std::vector<pid_t> found{getpid()};
    for (std::size_t i = 0; i < found.size(); ++i) {
        auto [first, last] = children.equal_range(found[i]);
        for (auto it = first; it != last; ++it)
            found.push_back(it->second);
    }
    found.erase(found.begin());
    return found;
}

// The embedded browser's engine keeps threads of its own that can still be running while the
// process tears down its globals, which now and then crashed a test program after every test had
// passed. Once the results are in, the program ends without that teardown.
class EndWithoutTeardown : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        std::atexit([] {
            std::fflush(nullptr);
            // The engine's helper processes (and anything else a test left running) would outlive
            // the program for seconds, holding its output open, so ctest waited for them too.
            for (pid_t pid : descendants())
                kill(pid, SIGKILL);
            _exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
        });
    }
};

const int headless = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndWithoutTeardown);
    return 0;
}();

}  // namespace

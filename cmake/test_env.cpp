// Every test program runs headless, whether started by ctest or by hand.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Every test program works in a temporary folder of its own, which what it starts inherits (a
// death test's child, which ends without its fixture's clean-up, too), and which goes with
// everything in it when the program ends, whatever its tests left, also when it ends by a signal.
// So a failed test or a killed child leaves nothing in the temporary folder the suite was given,
// and runs side by side never meet there.
char own_temp[PATH_MAX] = "";
pid_t own_temp_maker = 0;

// Safe in a signal handler: nothing allocated, the folder removed by rm in a child.
void remove_own_temp()
{
    // A forked child that ends runs this too: the folder is its parent's.
    if (!own_temp[0] || ::getpid() != own_temp_maker) return;
    static char rm[] = "/bin/rm", flags[] = "-rf", end_of_flags[] = "--";
    char *argv[] = {rm, flags, end_of_flags, own_temp, nullptr};
    const pid_t child = ::vfork();
    if (child == 0) {
        ::execve(rm, argv, environ);
        ::_exit(127);
    }
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    own_temp[0] = '\0';
}

void remove_own_temp_and_die(int signal)
{
    remove_own_temp();
    // The handler was reset: the signal, blocked until it returns, then ends the program as before.
    ::raise(signal);
}

void use_own_temp()
{
    const char *given = std::getenv("TMPDIR");
    const char *inherited = std::getenv("BRIVALE_TEST_TMPDIR");
    // A test program started by another works in the other's folder, which that one removes.
    if (given && inherited && std::strcmp(given, inherited) == 0 && std::filesystem::is_directory(given)) return;
    std::string folder = std::string(given && *given ? given : "/tmp") + "/brivale-test-XXXXXX";
    if (folder.size() >= sizeof own_temp || !::mkdtemp(folder.data())) return;
    // Open to every user as the system's temporary folder is: a test's child may run as another.
    ::chmod(folder.c_str(), 01777);
    std::strcpy(own_temp, folder.c_str());
    own_temp_maker = ::getpid();
    for (const char *name : {"TMPDIR", "TEST_TMPDIR", "BRIVALE_TEST_TMPDIR"}) setenv(name, folder.c_str(), 1);
    // An exit before the end of the tests (listing them, a failed start).
    std::atexit(remove_own_temp);
    struct sigaction action {};
    action.sa_handler = remove_own_temp_and_die;
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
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
            remove_own_temp();
            _exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
        });
    }
};

const int headless = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    use_own_temp();
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndWithoutTeardown);
    return 0;
}();

}  // namespace

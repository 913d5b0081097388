// Processes a test starts from its own program, for work that must run in another process (a
// second instance, a save cut off by a signal). The test program is started again, never forked:
// a fork of a process with threads may copy a lock some other thread held, and the child would
// wait on it for good. The child plays one role, registered by name, in place of the tests; it
// runs in a process group of its own, ends with the test and is ended at its deadline.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace test_child {

// Whether this process runs one thread. Only such a process may be forked without exec, and then
// with a deadline for the child (alarm()).
bool single_threaded();

// The environment entries that make this test program play role (with args) when started.
std::vector<std::string> role_environment(const std::string &role, const std::vector<std::string> &args);
// The program that plays a role: this test program.
inline constexpr const char *self = "/proc/self/exe";
// Inside a role: becomes program (argv: program alone), with this environment less the role's and
// with the entries ("NAME=value") added.
[[noreturn]] void become(const std::string &program, const std::vector<std::string> &entries = {});

// A role's work; what it returns is the child's exit code.
using Role = int (*)(const std::vector<std::string> &args);

// Registers a role under name; at static initialisation (a namespace-scope object).
struct Register {
    Register(const char *name, Role role);
};

class Child {
public:
    // Starts the role with args; running() is false when it could not be started.
    Child(const std::string &role, const std::vector<std::string> &args, int deadline_seconds = 60);
    // Ends what is still running of it.
    ~Child();
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;

    bool running() const { return pid_ > 0 && !ended_; }
    pid_t pid() const;
    // Waits for the end, at most until the deadline (then it is killed with its group). The exit
    // code; -1 when it ended by a signal (*signal tells which) or ran past its deadline.
    int wait(int *signal = nullptr);

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    long long deadline_ms_ = 0;  // on the monotonic clock
};

}  // namespace test_child

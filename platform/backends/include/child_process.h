// The one runner of outside programs (compilers, the board build, the 8051 simulator): an argument
// list, never a shell; a process group of the program's own, led by a guard that ends the group
// when the caller ends (even killed outright), so no program outlives its caller; a time limit
// that stops the program and all it started.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>


namespace brivale::proc {

// What is kept of a program's output: its first and last bytes, with a line between them saying
// how much was left out; together about what a back end's message holds. A program that writes
// more than kOutputStop in all is no compiler at work (the largest program the system builds
// gives a few megabytes of messages) and is stopped.
inline constexpr long long kOutputHead = 8 * 1024;
inline constexpr long long kOutputTail = 8 * 1024;
inline constexpr long long kOutputStop = 64LL * 1024 * 1024;

struct RunResult {
  bool started = false;     // false: the program could not be started (see `output`)
  bool timed_out = false;   // stopped by the time limit
  bool flooded = false;     // stopped because its output passed kOutputStop
  int exit_code = -1;       // exit status, or -1 when killed or not started
  int signal = 0;           // the signal that ended the program on its own (a crash), else 0
  std::string output;       // stderr, and stdout too unless it went to a file, cut as said above
};

// Sees each line of the whole output as it arrives, without its '\n' (the last one also without
// an end), so what is counted does not depend on what is kept. A longer line is seen by its first
// kLineSeen bytes only: a line of megabytes costs no more than a short one.
using LineObserver = std::function<void(std::string_view line)>;
inline constexpr size_t kLineSeen = 4 * 1024;

// Keeps the head and tail of an output that arrives in pieces, and shows every line to the
// observer, if there is one.
class OutputKeeper {
 public:
  explicit OutputKeeper(LineObserver on_line = {}) : on_line_(std::move(on_line)) {}
  void add(const char* bytes, size_t size);
  // The output is over: a last line without a '\n' is seen too.
  void end();
  long long total() const { return total_; }
  // The head, the note on what was left out (GBK) and the tail; the whole output when it fit.
  std::string text() const;

 private:
  void see(const char* bytes, size_t size);

  std::string head_, tail_;
  long long total_ = 0;
  LineObserver on_line_;
  std::string line_;  // the start of the line not yet ended
};

// A program stopped at its limit (or for its output) is asked first (SIGTERM to its group) and
// killed with all it started when it has not ended within this time.
inline constexpr int kStopGraceMs = 2000;

// Runs argv[0] (a path) with the arguments argv[1..] in `cwd` ("" for ours), stdin empty, and
// waits at most `limit_ms`, then stops it; so does an output past kOutputStop. The run is over when
// the program itself has ended: what it left running in its group is ended then, and a process
// holding its output open keeps nobody waiting. When `stdout_file` is not empty, stdout is
// written to that file instead of being captured. `on_line`, when given, sees every line of the
// captured output. The caller waits in this call: the guard watches the calling process.
RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd,
                      long long limit_ms, const std::string& stdout_file = {},
                      const LineObserver& on_line = {});

// The same, the program's output going where ours goes (nothing captured).
RunResult run_program_showing_output(const std::vector<std::string>& argv, const std::string& cwd,
                                     long long limit_ms);

// The full path of `name` from PATH ("" when absent); a name with a slash is returned as is.
std::string find_program(const std::string& name);

// A program that keeps running and talks through its stdin and stdout (stderr joins stdout),
// guarded as above; it may be used from any thread of the caller.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Starts the program; false (with `error()`) when it cannot be started.
  bool start(const std::vector<std::string>& argv, const std::string& cwd);
  bool running() const { return pid_ > 0; }
  const std::string& error() const { return error_; }

  bool write(const std::string& bytes);
  // Reads what is there, waiting at most `wait` for the first bytes; false at end of output.
  bool read_some(std::string& into, int wait_ms);
  // Closes stdin and waits up to `grace` for the program to end, then kills its group.
  void finish(int grace_ms);
  void kill_now();

 private:
  int guard_ = -1;
  int pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  std::string error_;
};

}  // namespace brivale::proc

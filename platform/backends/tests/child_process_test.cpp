// The one runner of outside programs: nothing it starts outlives its caller, a run is over when the
// program itself has ended, and a program past its limit is stopped with all it started.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "child_process.h"
#include "test_support.h"

extern char** environ;

namespace {

using namespace brivale::testing;
using namespace std::chrono_literals;

std::string stat_of(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Whether the process runs (a zombie waiting for whoever adopted it has ended).
bool running(pid_t pid) {
  const std::string stat = stat_of(pid);
  return !stat.empty() && stat.find(") Z ") == std::string::npos;
}

bool ends_within(pid_t pid, std::chrono::milliseconds bound) {
  for (auto waited = 0ms; running(pid) && waited < bound; waited += 20ms) std::this_thread::sleep_for(20ms);
  return !running(pid);
}

pid_t pid_in(const std::string& file) {
  const std::string text = read_file(file);
  return text.empty() ? 0 : std::atoi(text.c_str());
}

// The processes a test's programs wrote into pid files, killed when the test ends however it ends
// (a runner that lets them outlive their caller leaves them running).
struct Leftovers {
  std::vector<std::string> pid_files;
  ~Leftovers() {
    for (const std::string& file : pid_files)
      if (const pid_t pid = pid_in(file); pid > 0 && running(pid) &&
                                          (stat_of(pid).find("(sleep)") != std::string::npos ||
                                           stat_of(pid).find("(sh)") != std::string::npos))
        kill(pid, SIGKILL);
  }
};

// A caller of the runner as a process of its own (this test program again): it runs the program
// the environment names, for at most 20 s.
TEST(RunnerCaller, RunsTheProgramItIsGiven) {
  const char* program = std::getenv("BRIVALE_RUNNER_CALLER_PROGRAM");
  if (!program) GTEST_SKIP() << "started by the Runner tests";
  brivale::proc::run_program({program}, "", 20000);
  std::_Exit(0);
}

// Starts the caller above on `program`; its process, or 0.
pid_t start_caller(const std::string& program) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=RunnerCaller.*";
  char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
  std::string setting = "BRIVALE_RUNNER_CALLER_PROGRAM=" + program;
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(setting.data());
  env.push_back(nullptr);
  pid_t caller = 0;
  return posix_spawn(&caller, self.c_str(), nullptr, nullptr, argv, env.data()) == 0 ? caller : 0;
}

// The caller, killed when the test ends however it ends, and reaped.
struct Caller {
  pid_t pid;
  ~Caller() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// A compiler started by a program that then ends, even killed outright, ends with all it started:
// its process group, out of reach of any signal to the caller, is its guard's to end. So does one
// that sent its own group a SIGTERM first (as a build tool stopping its jobs does): the guard is
// not stopped by it.
TEST(Runner, ACallerThatEndsTakesItsProgramAndAllItStarted) {
  TempFolder dir;
  const std::string program = dir.file("cc.sh"), program_pid = dir.file("program.pid"), child_pid = dir.file("child.pid");
  struct Case {
    const char* first;
    int signal;
  };
  const Case cases[] = {{"", SIGKILL}, {"", SIGTERM}, {"trap '' TERM\nkill -TERM 0\n", SIGKILL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + strsignal(c.signal));
    write_file(program,
               "#!/bin/sh\n" + std::string(c.first) + "echo $$ > " + program_pid + "\nsleep 30 &\necho $! > " +
                   child_pid + "\nwait\n",
               true);
    std::filesystem::remove(program_pid);
    std::filesystem::remove(child_pid);
    const Leftovers left{{program_pid, child_pid}};
    Caller caller{start_caller(program)};
    ASSERT_GT(caller.pid, 0);
    for (auto waited = 0ms; pid_in(child_pid) == 0 && waited < 10s; waited += 10ms) std::this_thread::sleep_for(10ms);
    ASSERT_GT(pid_in(child_pid), 0) << "the compiler never started its child";
    kill(caller.pid, c.signal);
    for (const std::string& file : left.pid_files)
      EXPECT_TRUE(ends_within(pid_in(file), 5s)) << "still runs without its caller: " << stat_of(pid_in(file));
  }
}

// A compiler that leaves a helper running (holding its output) and exits: the build is over when
// the compiler has ended, with what it wrote, and the helper is ended.
TEST(Runner, TheRunEndsWithTheProgramAndWhatItLeftInItsGroupGoes) {
  TempFolder dir;
  const std::string program = dir.file("cc.sh"), helper_pid = dir.file("helper.pid");
  write_file(program, "#!/bin/sh\necho compiled\nsleep 30 &\necho $! > " + helper_pid + "\necho done >&2\nexit 4\n",
             true);
  const Leftovers left{{helper_pid}};
  const long long start = monotonic_ms();
  const brivale::proc::RunResult run = brivale::proc::run_program({program}, dir.path(), 8000);
  EXPECT_LT(monotonic_ms() - start, 4000) << "the run waited for the helper";
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 4);
  EXPECT_EQ(run.output, "compiled\ndone\n");
  ASSERT_GT(pid_in(helper_pid), 0);
  EXPECT_TRUE(ends_within(pid_in(helper_pid), 2s)) << "the helper outlived the compiler: " << stat_of(pid_in(helper_pid));
}

// A program that ignores the stop at its limit is killed with all it started a little later, not
// left to run.
TEST(Runner, AProgramThatIgnoresTheStopIsKilledWithAllItStarted) {
  TempFolder dir;
  const std::string program = dir.file("cc.sh"), child_pid = dir.file("child.pid");
  write_file(program, "#!/bin/sh\ntrap '' TERM\nsleep 30 &\necho $! > " + child_pid + "\nwait\n", true);
  const Leftovers left{{child_pid}};
  const long long start = monotonic_ms();
  const brivale::proc::RunResult run = brivale::proc::run_program({program}, dir.path(), 1000);
  EXPECT_LT(monotonic_ms() - start, 1000 + brivale::proc::kStopGraceMs + 2000);
  EXPECT_TRUE(run.timed_out);
  ASSERT_GT(pid_in(child_pid), 0);
  EXPECT_TRUE(ends_within(pid_in(child_pid), 2s)) << "still runs past the limit: " << stat_of(pid_in(child_pid));
}

// The system tells the guard when the thread that started it ends, too: a program started from a
// thread that has ended since runs on while its caller does.
TEST(Runner, AProgramStartedFromAThreadThatHasEndedRunsOn) {
  brivale::proc::ChildProcess cat;
  bool started = false;
  std::thread([&] { started = cat.start({brivale::proc::find_program("cat")}, ""); }).join();
  ASSERT_TRUE(started) << cat.error();
  std::this_thread::sleep_for(200ms);  // time for a guard that took the thread's end for ours
  EXPECT_TRUE(cat.write("ping\n"));
  std::string echoed;
  for (auto waited = 0ms; echoed != "ping\n" && cat.read_some(echoed, 50) && waited < 5s; waited += 50ms) {
  }
  EXPECT_EQ(echoed, "ping\n");
  cat.finish(1000);
}

}  // namespace

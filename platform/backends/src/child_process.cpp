#include "child_process.h"

#include "fs_name.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace brivale::proc {
namespace {

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct Pipe {
  int fd[2] = {-1, -1};
  bool open() { return ::pipe2(fd, O_CLOEXEC) == 0; }
  void close_all() {
    for (int& f : fd) {
      if (f >= 0) ::close(f);
      f = -1;
    }
  }
};

// The raw wait status of the reaped child.
int wait_status(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// True when the child has ended. It is left a zombie until reaped.
bool ended_now(int pid) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  return info.si_pid == pid;
}

int ms_left(long long deadline) {
  long long left = deadline - now_ms();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, 1 << 30));
}

// A program started: its guard, which leads its process group, and the program itself.
struct Started {
  int guard = -1;
  int program = -1;
};

void woken(int) {}

// The guard: a child of the caller that leads the program's process group and runs nothing. When
// the caller ends, even killed outright, the system tells it (SIGHUP) and it ends the whole group:
// no program outlives the caller that started it. The caller has threads, so only calls that are
// safe between fork and exec are made here.
[[noreturn]] void guard_group(pid_t caller) {
  ::close_range(3, ~0U, 0);  // none of the caller's files, pipes or locks is held on its behalf
  ::setpgid(0, 0);
  // A stop (SIGTERM to the group, from us or from the program itself) is for the program: the
  // guard stays to end whatever is left should the caller go meanwhile.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGTERM, &ignore, nullptr);
  ::sigaction(SIGINT, &ignore, nullptr);
  struct sigaction wake {};
  wake.sa_handler = woken;
  ::sigaction(SIGHUP, &wake, nullptr);
  sigset_t hang_up, none;
  sigemptyset(&hang_up);
  sigaddset(&hang_up, SIGHUP);
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &hang_up, nullptr);
  // The signal also comes when the thread that started the guard ends while the caller goes on;
  // only the caller's own end counts.
  if (::prctl(PR_SET_PDEATHSIG, SIGHUP) == 0)
    while (::getppid() == caller) ::sigsuspend(&none);
  ::kill(0, SIGKILL);
  _exit(0);
}

// Starts argv in a process group led by its guard, with the given descriptors as stdin/stdout/
// stderr (stdin -1: none; output -1: the caller's; stdout_path opens a file instead). Both are
// our children: the program's status is its own.
bool start(const std::vector<std::string>& argv, const std::string& cwd, int in_fd, int out_fd,
           const std::string& stdout_path, Started& started, std::string& error) {
  if (argv.empty() || argv[0].empty()) {
    error = "no program given";
    return false;
  }
  // Program, arguments, folder and output file are GBK here; the system gets its own names.
  std::optional<std::vector<std::string>> exec = fsname::exec_args(argv);
  std::optional<std::string> program = fsname::to_fs(argv[0]);
  std::optional<std::string> folder = fsname::to_fs(cwd);
  std::optional<std::string> output = fsname::to_fs(stdout_path);
  if (!exec || !program || !folder || !output) {
    error = std::strerror(EILSEQ);
    return false;
  }
  std::vector<char*> args;
  for (const std::string& a : *exec) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The guard starts with the signals it takes blocked, so that none reaches it before it is
  // ready for it (the program may stop its group at once).
  sigset_t taken, before;
  sigemptyset(&taken);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&taken, signal);
  pthread_sigmask(SIG_BLOCK, &taken, &before);
  const pid_t caller = ::getpid();
  const pid_t guard = ::fork();
  if (guard == 0) guard_group(caller);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (guard < 0) {
    error = std::strerror(errno);
    return false;
  }
  ::setpgid(guard, guard);  // the group is there before the program joins it

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                      POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attr, guard);
  sigset_t none, defaults;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);

  if (!folder->empty()) posix_spawn_file_actions_addchdir_np(&actions, folder->c_str());
  if (in_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, in_fd, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, 2);
  if (!output->empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, output->c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  }

  pid_t pid = -1;
  int rc = posix_spawn(&pid, program->c_str(), &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    error = std::strerror(rc);
    ::kill(-guard, SIGKILL);
    wait_status(guard);
    return false;
  }
  started = {guard, pid};
  return true;
}

// Ends whatever is left in the group, the guard too, and reaps the guard and the program; the
// program's raw wait status.
int end_all(const Started& started) {
  ::kill(-started.guard, SIGKILL);
  const int status = wait_status(started.program);
  wait_status(started.guard);
  return status;
}

// A program past its limit is asked to stop (SIGTERM to its group); one that has not ended within
// kStopGraceMs is killed with all it started.
void stop(const Started& started) {
  ::kill(-started.guard, SIGTERM);
  const long long deadline = now_ms() + kStopGraceMs;
  while (!ended_now(started.program) && ms_left(deadline) > 0) ::usleep(5000);
}

}  // namespace

void OutputKeeper::add(const char* bytes, size_t size) {
  if (on_line_) see(bytes, size);
  total_ += static_cast<long long>(size);
  const size_t to_head = std::min(size, static_cast<size_t>(kOutputHead) - head_.size());
  head_.append(bytes, to_head);
  tail_.append(bytes + to_head, size - to_head);
  // Trimmed now and then, not on every piece, so keeping the tail costs no more than reading.
  if (tail_.size() > 2 * static_cast<size_t>(kOutputTail)) tail_.erase(0, tail_.size() - kOutputTail);
}

void OutputKeeper::see(const char* bytes, size_t size) {
  for (size_t at = 0; at < size;) {
    const char* newline = static_cast<const char*>(std::memchr(bytes + at, '\n', size - at));
    const size_t end = newline ? static_cast<size_t>(newline - bytes) : size;
    line_.append(bytes + at, std::min(end - at, kLineSeen - line_.size()));
    if (!newline) break;
    on_line_(line_);
    line_.clear();
    at = end + 1;
  }
}

void OutputKeeper::end() {
  if (on_line_ && !line_.empty()) on_line_(line_);
  line_.clear();
}

std::string OutputKeeper::text() const {
  if (total_ == static_cast<long long>(head_.size() + tail_.size()) && tail_.size() <= kOutputTail)
    return head_ + tail_;
  // Whole lines on both sides of the cut where there are any.
  std::string head = head_;
  if (size_t end = head.rfind('\n'); end != std::string::npos) head.resize(end + 1);
  std::string tail = tail_.substr(tail_.size() - std::min<size_t>(tail_.size(), kOutputTail));
  if (size_t start = tail.find('\n'); start != std::string::npos && start + 1 < tail.size())
    tail.erase(0, start + 1);
  const long long left_out = total_ - static_cast<long long>(head.size() + tail.size());
  if (!head.empty() && head.back() != '\n') head += '\n';
  return head + "……（输出太长，中间的" + std::to_string(left_out) + "字节没有显示）……\n" + tail;
}

std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  // Each folder turned on its own: one that GBK cannot name is passed over, not the whole list.
  const char* raw = std::getenv("PATH");
  const std::string dirs = raw ? raw : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = fsname::from_fs(std::string_view(dirs).substr(start, end - start)).value_or("");
    if (!dir.empty()) {
      std::string candidate = dir + "/" + name;
      if (fsname::is_file(candidate) && fsname::access(candidate, X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

namespace {

// Whatever is in the pipe now, without waiting for more (a process the program left, outside its
// group, may hold it open), and no further than the output's stop.
void take_what_is_there(int fd, OutputKeeper& kept) {
  char buf[65536];
  for (pollfd p{fd, POLLIN, 0}; kept.total() <= kOutputStop && ::poll(&p, 1, 0) > 0;) {
    const ssize_t got = ::read(fd, buf, sizeof buf);
    if (got <= 0) break;
    kept.add(buf, static_cast<size_t>(got));
  }
}

// The program's output is captured when `capture`, else it goes where ours goes.
RunResult run(const std::vector<std::string>& argv, const std::string& cwd, long long limit_ms,
              bool capture, const std::string& stdout_file, const LineObserver& on_line) {
  RunResult result;
  Pipe out;
  if (capture && !out.open()) {
    result.output = std::strerror(errno);
    return result;
  }
  std::string error;
  Started started;
  const bool ok = start(argv, cwd, -1, out.fd[1], stdout_file, started, error);
  if (out.fd[1] >= 0) ::close(out.fd[1]);
  out.fd[1] = -1;
  if (!ok) {
    out.close_all();
    result.output = error;
    return result;
  }
  result.started = true;

  const long long deadline = now_ms() + limit_ms;
  OutputKeeper kept(on_line);
  char buf[65536];
  bool eof = !capture;
  bool ended = false;
  // The run is over when the program itself has ended: a process it left holding the output
  // open does not hold the build.
  while (!(ended = ended_now(started.program))) {
    const int wait = ms_left(deadline);
    if (wait == 0) {
      result.timed_out = true;
      break;
    }
    if (eof) {
      ::usleep(static_cast<useconds_t>(std::min(wait, capture ? 2 : 20)) * 1000);
      continue;
    }
    pollfd p{out.fd[0], POLLIN, 0};
    const int n = ::poll(&p, 1, std::min(wait, 50));
    if (n < 0 && errno != EINTR) break;
    if (n <= 0) continue;
    const ssize_t got = ::read(out.fd[0], buf, sizeof buf);
    if (got > 0) {
      kept.add(buf, static_cast<size_t>(got));
      if (kept.total() > kOutputStop) {
        result.flooded = true;
        break;
      }
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      eof = true;
    }
  }
  if (!ended) stop(started);
  // Whatever the program left running in its group goes with it.
  ::kill(-started.guard, SIGKILL);
  if (!eof && !result.flooded) take_what_is_there(out.fd[0], kept);
  out.close_all();
  kept.end();
  result.output = kept.text();
  const int status = end_all(started);
  if (ended) {
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return result;
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv, const std::string& cwd,
                      long long limit_ms, const std::string& stdout_file,
                      const LineObserver& on_line) {
  return run(argv, cwd, limit_ms, true, stdout_file, on_line);
}

RunResult run_program_showing_output(const std::vector<std::string>& argv, const std::string& cwd,
                                     long long limit_ms) {
  return run(argv, cwd, limit_ms, false, {}, {});
}

ChildProcess::~ChildProcess() { kill_now(); }

bool ChildProcess::start(const std::vector<std::string>& argv, const std::string& cwd) {
  Pipe in, out;
  if (!in.open() || !out.open()) {
    error_ = std::strerror(errno);
    in.close_all();
    out.close_all();
    return false;
  }
  Started started;
  const bool ok = proc::start(argv, cwd, in.fd[0], out.fd[1], {}, started, error_);
  ::close(in.fd[0]);
  ::close(out.fd[1]);
  if (!ok) {
    ::close(in.fd[1]);
    ::close(out.fd[0]);
    return false;
  }
  guard_ = started.guard;
  pid_ = started.program;
  in_fd_ = in.fd[1];
  out_fd_ = out.fd[0];
  return true;
}

bool ChildProcess::write(const std::string& bytes) {
  if (in_fd_ < 0) return false;
  // A child that has gone must not take us down with SIGPIPE: block it on this thread and
  // swallow the one our write raises.
  sigset_t pipe_set, old;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = ::write(in_fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      if (errno == EPIPE) {
        timespec zero{0, 0};
        sigtimedwait(&pipe_set, nullptr, &zero);
      }
      break;
    }
    done += static_cast<size_t>(n);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

bool ChildProcess::read_some(std::string& into, int wait_ms) {
  if (out_fd_ < 0) return false;
  pollfd p{out_fd_, POLLIN, 0};
  int n = ::poll(&p, 1, wait_ms);
  if (n < 0) return errno == EINTR;
  if (n == 0) return true;
  char buf[8192];
  ssize_t got = ::read(out_fd_, buf, sizeof buf);
  if (got > 0) {
    into.append(buf, static_cast<size_t>(got));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  return false;
}

void ChildProcess::finish(int grace_ms) {
  if (pid_ <= 0) return;
  if (in_fd_ >= 0) ::close(in_fd_);
  in_fd_ = -1;
  const long long deadline = now_ms() + grace_ms;
  while (!ended_now(pid_) && ms_left(deadline) > 0) {
    std::string drain;
    if (!read_some(drain, 20)) ::usleep(2000);
  }
  kill_now();
}

void ChildProcess::kill_now() {
  if (pid_ > 0) end_all({guard_, pid_});
  pid_ = guard_ = -1;
  if (in_fd_ >= 0) ::close(in_fd_);
  if (out_fd_ >= 0) ::close(out_fd_);
  in_fd_ = out_fd_ = -1;
}

}  // namespace brivale::proc

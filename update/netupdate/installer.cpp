#include "installer.h"

#include "verify.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

extern char **environ;

#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace netupdate {

namespace {

int new_memory_file()
{
    // Kernels that know it want to be told the file is to be run; older ones refuse the flag.
    int fd = ::memfd_create("brivale-installer", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
    if (fd < 0 && errno == EINVAL)
        fd = ::memfd_create("brivale-installer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    return fd;
}

bool write_all(int fd, const char *bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// The guard and the installer are copies of a process with threads: only async-signal-safe calls
// until the exec, and in the guard throughout.

void default_signals(const sigset_t &blocked)
{
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        ::sigaction(signal, &plain, nullptr);
    ::sigprocmask(SIG_SETMASK, &blocked, nullptr);
}

[[noreturn]] void tell_and_end(int report, int error)
{
    (void)!::write(report, &error, sizeof error);
    ::_exit(127);
}

[[noreturn]] void exec_installer(int copy, int report)
{
    sigset_t none;
    sigemptyset(&none);
    default_signals(none);
    // An installer that is a script is read by its interpreter through /dev/fd: the copy stays
    // open across the exec for that.
    ::fcntl(copy, F_SETFD, 0);
    char name[] = "brivale.exe";
    char *const arguments[] = {name, nullptr};
    ::syscall(SYS_execveat, copy, "", arguments, environ, AT_EMPTY_PATH);
    tell_and_end(report, errno);
}

// Ends the group, the installer and all it started, with a little time to leave things tidy.
[[noreturn]] void end_group(pid_t installer)
{
    ::kill(0, SIGTERM);
    for (int waited = 0; waited < 100 && ::waitpid(installer, nullptr, WNOHANG) == 0; ++waited) {
        const timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(0, SIGKILL);
    ::_exit(128 + SIGTERM);
}

// The first child: in a process group of its own with the installer, it ends that group when the
// updater's thread ends (its death signal) or the updater asks for it (SIGTERM), and otherwise ends
// as the installer did. What the installer leaves running after its own end (a program it
// starts) is the installer's business.
[[noreturn]] void guard(int copy, int report, pid_t updater)
{
    ::setpgid(0, 0);
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, SIGTERM);
    sigaddset(&wake, SIGCHLD);
    default_signals(wake);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != updater)
        tell_and_end(report, ECHILD);
    const pid_t installer = ::fork();
    if (installer == 0)
        exec_installer(copy, report);
    if (installer < 0)
        tell_and_end(report, errno);
    ::close(report);
    for (;;) {
        int signal = 0;
        if (::sigwait(&wake, &signal) != 0)
            continue;
        if (signal == SIGTERM)
            end_group(installer);
        int status = 0;
        if (::waitpid(installer, &status, WNOHANG) == installer)
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
}

// True once the installer has ended (and been reaped); a wait that fails counts as a failed end.
bool ended(pid_t pid, int *status)
{
    pid_t done;
    while ((done = ::waitpid(pid, status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (done < 0)
        *status = -1;
    return done == pid || done < 0;
}

}  // namespace

namespace {

// The SHA-256 of what the open file holds, at most max_bytes, written on to copy unless that is -1;
// "" when it cannot be read whole or is larger.
std::string read_digest(int source, long long max_bytes, int copy)
{
    struct stat file {};
    if (::fstat(source, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size > max_bytes ||
        ::lseek(source, 0, SEEK_SET) != 0)
        return {};
    Sha256 digest;
    std::array<char, 65536> chunk;
    long long total = 0;
    for (;;) {
        const ssize_t got = ::read(source, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            return digest.hex();
        total += got;
        if (got < 0 || total > max_bytes || !digest.add(chunk.data(), static_cast<std::size_t>(got)) ||
            (copy >= 0 && !write_all(copy, chunk.data(), static_cast<std::size_t>(got))))
            return {};
    }
}

}  // namespace

std::string descriptor_sha256(int source, long long max_bytes) { return read_digest(source, max_bytes, -1); }

SealedCopy seal_copy(int source, long long max_bytes)
{
    SealedCopy copy{new_memory_file(), {}};
    if (copy.fd < 0)
        return {};
    copy.digest = read_digest(source, max_bytes, copy.fd);
    if (copy.digest.empty() ||
        ::fcntl(copy.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(copy.fd);
        return {};
    }
    return copy;
}

pid_t start_sealed(int copy)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -1;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0)
        guard(copy, report[1], parent);
    const int fork_error = errno;
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        errno = fork_error;
        return -1;
    }
    ::setpgid(child, child);  // so that the group can be ended at once, whichever runs first
    // Nothing comes through the pipe when the exec succeeded: it closed with the exec.
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    if (got == static_cast<ssize_t>(sizeof error)) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        errno = error;
        return -1;
    }
    return child;
}

InstallEnd wait_installer(pid_t installer, const std::atomic<bool> *cancel)
{
    int status = 0;
    while (!ended(installer, &status)) {
        if (cancel && cancel->load()) {
            // The updater is ending, and what it started ends with it.
            ::kill(-installer, SIGTERM);
            bool gone = false;
            for (int waited = 0; waited < 250 && !(gone = ended(installer, &status)); ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!gone) {
                ::kill(-installer, SIGKILL);
                while (::waitpid(installer, &status, 0) < 0 && errno == EINTR) {
                }
            }
            return InstallEnd::Cancelled;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? InstallEnd::Succeeded : InstallEnd::Failed;
}

}  // namespace netupdate

#include "shell/files/instance_locks.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>

#include "fs_name.h"
#include "runtime.h"
#include "shell/files/project_files.h"

namespace instance_locks {

namespace {

// The program's own lock file: bytes 0 to 63 are the instances' slots, the next one the settings
// writers' lock, and from byte 1024 on one byte stands for each project file being saved (by the
// file's identity: a save puts a new file in the old one's place). Only its owner may open it, so
// no other user can hold a lock in it, not even one for reading.
constexpr const char *lock_file = "brivale_instances.lock";
constexpr int slots = 64;
constexpr off_t settings_byte = slots;
constexpr off_t project_bytes = 1024;
constexpr off_t project_byte_count = off_t{1} << 30;  // two files sharing one only wait for each other

// The lock file opened for writing; -1 when it cannot be, or what stands at its name is not a plain
// file (never followed through a link, never waited on as a FIFO).
int open_lock_file()
{
    char path[MAX_PATHNAME_LEN];
    program_dir_path(lock_file, path, sizeof path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = fsname::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
        struct stat file {};
        if (fd < 0 || ::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
            if (fd >= 0) ::close(fd);
            return -1;
        }
        if ((file.st_mode & 077) == 0) return fd;
        // One that others may open (as made before): a reader may hold a lock for reading in it
        // already, which no change of its mode takes away. A new file takes its name.
        struct stat named {};
        const bool same = fsname::lstat(path, &named) == 0 && named.st_dev == file.st_dev && named.st_ino == file.st_ino;
        ::close(fd);
        if (same && fsname::unlink(path) != 0) return -1;
    }
    return -1;
}

enum class Got { held, busy, none };

// A write lock on bytes [start, start + length) of fd (length 0: to the end, however far), of this
// open file alone, so that two holders in one process exclude each other too.
Got try_lock(int fd, off_t start, off_t length)
{
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = start;
    range.l_len = length;
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return Got::held;
    return errno == EAGAIN || errno == EACCES || errno == EINTR ? Got::busy : Got::none;
}

using Clock = std::chrono::steady_clock;

Clock::time_point write_deadline() { return Clock::now() + std::chrono::milliseconds(write_wait_ms); }

// Waits a moment before the next try; false once the deadline has passed.
bool pause_until(Clock::time_point deadline)
{
    if (Clock::now() >= deadline) return false;
    ::usleep(10000);
    return true;
}

int slot_fd = -1;
int project_claim = -1;

// Opened only to be locked: a FIFO or device put under the name is not waited on.
int open_to_claim(const std::string &path) { return fsname::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); }

}  // namespace

int claim_slot()
{
    release_slot();
    const int fd = open_lock_file();
    if (fd < 0) return 0;
    for (int slot = 0; slot < slots; ++slot) {
        if (try_lock(fd, slot, 1) == Got::held) {
            slot_fd = fd;
            return slot;
        }
    }
    ::close(fd);
    return 0;
}

void release_slot()
{
    if (slot_fd >= 0) ::close(slot_fd);
    slot_fd = -1;
}

void claim_project(const std::string &path)
{
    release_project_claim();
    project_claim = open_to_claim(path);
    if (project_claim >= 0 && ::flock(project_claim, LOCK_SH | LOCK_NB) != 0) release_project_claim();
}

void release_project_claim()
{
    if (project_claim >= 0) ::close(project_claim);
    project_claim = -1;
}

// No lock of our own can exclude another instance's shared one.
bool project_open_elsewhere(const std::string &path)
{
    const int probe = open_to_claim(path);
    if (probe < 0) return false;
    const bool held = ::flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(probe);
    return held;
}

namespace {

// Tries the byte until it is had, cannot be had at all, or the deadline has passed (busy).
Got lock_before(int fd, off_t byte, Clock::time_point deadline)
{
    Got got;
    while ((got = try_lock(fd, byte, 1)) == Got::busy && pause_until(deadline)) {
    }
    return got;
}

}  // namespace

HeldByte::~HeldByte()
{
    if (fd_ >= 0) ::close(fd_);
}

SettingsWrite::SettingsWrite()
{
    fd_ = open_lock_file();
    if (fd_ < 0) return;
    const Got got = lock_before(fd_, settings_byte, write_deadline());
    if (got == Got::held) return;
    busy_ = got == Got::busy;
    ::close(fd_);
    fd_ = -1;
}

ProjectSave::ProjectSave(const std::string &path)
{
    const Clock::time_point deadline = write_deadline();
    for (;;) {
        // The file the name leads to now (through a link, as the write reaches it).
        struct stat file {};
        if (fsname::stat(path, &file) != 0 || !S_ISREG(file.st_mode)) return;
        fd_ = open_lock_file();
        if (fd_ < 0) return;
        const off_t byte = project_bytes + static_cast<off_t>(std::hash<std::string>{}(
                                               std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino)) %
                                           project_byte_count);
        const Got got = lock_before(fd_, byte, deadline);
        if (got != Got::held) {
            busy_ = got == Got::busy;
            ::close(fd_);
            fd_ = -1;
            return;
        }
        // The save that held it put a new file in its place: that one is the file to hold.
        struct stat now {};
        if (fsname::stat(path, &now) != 0 || (now.st_dev == file.st_dev && now.st_ino == file.st_ino)) return;
        ::close(fd_);
        fd_ = -1;
        if (!pause_until(deadline)) {
            busy_ = true;
            return;
        }
    }
}

}  // namespace instance_locks

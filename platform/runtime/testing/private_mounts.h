// For tests in a child process of their own: a mount namespace of the child alone (with a user
// namespace when not root), so it can lay a small file system over a folder (a full disk, a hidden
// folder) that no other process sees and that goes with the child.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace private_mounts {

inline bool write_all(const char *path, const std::string &text)
{
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Call in a single-threaded child only. False when the system allows neither kind of namespace.
inline bool enter()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        if (!write_all("/proc/self/setgroups", "deny") ||
            !write_all("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_all("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// An empty file system of `bytes` over folder (after enter()).
inline bool lay_over(const char *folder, unsigned long bytes, bool read_only = false)
{
    return ::mount("tmpfs", folder, "tmpfs", read_only ? MS_RDONLY : 0,
                   ("size=" + std::to_string(bytes)).c_str()) == 0;
}

// A file system over folder that keeps no extended attributes, as vfat sticks keep none (after enter()).
inline bool lay_without_attributes(const char *folder) { return ::mount("ramfs", folder, "ramfs", 0, nullptr) == 0; }

}  // namespace private_mounts

// Starting the downloaded installer so that the bytes run are the bytes checked: they are copied
// once from the download into a sealed file in memory while their digest is taken, and that copy,
// which nothing can change or replace, is what starts; a name is never looked up again.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>

namespace netupdate {

// The SHA-256 of what an open file holds (lowercase hexadecimal); "" when it cannot be read or is
// larger than max_bytes.
std::string descriptor_sha256(int source, long long max_bytes);

// A sealed copy of a file's bytes and their SHA-256 (lowercase hexadecimal).
struct SealedCopy {
    int fd = -1;  // -1: the file could not be read, was larger than allowed, or no copy could be made
    std::string digest;
};
// Copies what the open file holds, at most max_bytes (a larger file is refused). The caller closes fd.
SealedCopy seal_copy(int source, long long max_bytes);

// Starts the copy as a program, with no arguments and no shell, in a process group of its own that
// is ended when the thread that started it ends. The id of the process to wait for (a guard that
// ends as the installer does), or -1 (errno says why) when the installer could not be started at
// all (not a program, no interpreter, no memory).
pid_t start_sealed(int copy);

enum class InstallEnd {
    Succeeded,  // exited with status 0
    Failed,     // another status, or ended by a signal
    Cancelled,  // cancel was set: the installer's group has been ended
};
InstallEnd wait_installer(pid_t installer, const std::atomic<bool> *cancel);

}  // namespace netupdate

// Blocking downloads for the updater's worker thread: plain HTTP or HTTPS only, never from a cache,
// a few redirects at most (never from HTTPS to HTTP), a status other than 200 is a failure, and a
// size limit. A file is written as the data arrives and removed again when the download fails.
#pragma once

#include <atomic>
#include <string>

namespace netupdate {

struct DownloadLimits {
    long long max_bytes;
    int timeout_ms = 30000;      // without any data for this long the transfer fails
    int max_redirects = 5;
    // The whole transfer ends by then however the data trickles in (a byte now and then would
    // restart the idle time-out for ever).
    long long deadline_ms = 30000;
};

// How long an installer of the given size may take: a minute plus the time a slow line
// (8 KiB a second) needs for it.
long long installer_deadline_ms(long long bytes);

// Bytes the network layer may hold for us before we have taken them: the rest waits in the
// socket, so a fast server cannot fill the memory.
inline constexpr long long download_read_buffer = 256 * 1024;

enum class DownloadResult { Done, BadAddress, Failed, TooLarge, Cancelled };

// True for an absolute http or https address with a host.
bool downloadable_address(const std::string &url);

// Into a file (removed again on failure).
DownloadResult download_to_file(const std::string &url, const std::string &path, const DownloadLimits &limits,
                                 const std::atomic<bool> *cancel = nullptr);
// Into a file of an open folder, named relative to it (removed again on failure).
DownloadResult download_to_file(const std::string &url, int folder, const std::string &name,
                                 const DownloadLimits &limits, const std::atomic<bool> *cancel = nullptr);
// Into memory.
DownloadResult download_to_memory(const std::string &url, std::string *contents, const DownloadLimits &limits,
                                   const std::atomic<bool> *cancel = nullptr);

}  // namespace netupdate

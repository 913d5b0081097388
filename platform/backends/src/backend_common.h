// Pieces both back ends share.
#pragma once

#include <string>

namespace brivale::backends {

// Replaces `path` by `bytes` through a temporary file in the same folder and a rename, so a
// reader never sees half a file. A link is written through (the file it leads to is replaced), an
// existing file keeps its permissions. Empty string on success, otherwise the reason in Chinese.
std::string write_file_atomically(const std::string& path, const std::string& bytes);

// Why a file could not be written, for messages: "磁盘空间不足".
std::string write_failure_text(int error);

// Fills the caller's status and message and returns the status (0 ok, -1 failed).
int finish(bool ok, const std::string& message, int* status, char* msg, int msg_size);

// Why a program ended by a signal, for messages: "信号11（段错误）".
std::string signal_text(int signal);

// "123" for the time limit in whole seconds, for messages.
std::string limit_seconds_text();

// "64MB": how much output stops a program, for messages.
std::string output_stop_text();

}  // namespace brivale::backends

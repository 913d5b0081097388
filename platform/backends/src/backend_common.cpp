#include "backend_common.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "backends.h"
#include "fs_name.h"

namespace brivale::backends {
namespace {
std::atomic<long long> g_limit_ms{60000};
}

void set_time_limit_ms(long long limit_ms) { g_limit_ms = limit_ms; }
long long time_limit_ms() { return g_limit_ms.load(); }

std::string limit_seconds_text() {
  long long ms = g_limit_ms.load();
  return std::to_string(ms / 1000 > 0 ? ms / 1000 : 1);
}

std::string signal_text(int signal) {
  struct Name {
    int signal;
    const char* text;
  };
  static const Name names[] = {
      {SIGSEGV, "段错误"},   {SIGBUS, "总线错误"}, {SIGABRT, "异常中止"},
      {SIGFPE, "算术错误"},  {SIGILL, "非法指令"}, {SIGKILL, "被强制结束，可能是内存不足"},
      {SIGTERM, "被终止"},
  };
  std::string text = "信号" + std::to_string(signal);
  for (const Name& n : names)
    if (n.signal == signal) return text + "（" + n.text + "）";
  return text;
}

void copy_bounded_gbk(const std::string& text, char* buf, int size) {
  if (buf == nullptr || size < 1) return;
  const size_t room = static_cast<size_t>(size) - 1;
  size_t n = 0;
  while (n < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[n]);
    size_t width = (c >= 0x81 && c <= 0xFE && n + 1 < text.size()) ? 2 : 1;
    if (n + width > room) break;
    n += width;
  }
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
}

std::string write_file_atomically(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".XXXXXX";
  int fd = fsname::mkstemp(tmp);
  if (fd < 0) return std::strerror(errno);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = std::strerror(errno);
      ::close(fd);
      fsname::unlink(tmp);
      return why;
    }
    done += static_cast<size_t>(n);
  }
  ::fchmod(fd, 0644);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string why = std::strerror(errno);
    fsname::unlink(tmp);
    return why;
  }
  if (fsname::rename(tmp, path) != 0) {
    std::string why = std::strerror(errno);
    fsname::unlink(tmp);
    return why;
  }
  return {};
}

int finish(bool ok, const std::string& message, int* status, char* msg, int msg_size) {
  copy_bounded_gbk(message, msg, msg_size);
  int result = ok ? 0 : -1;
  if (status != nullptr) *status = result;
  return result;
}

}  // namespace brivale::backends

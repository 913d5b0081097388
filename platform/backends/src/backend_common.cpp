#include "backend_common.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "backends.h"
#include "child_process.h"
#include "fs_name.h"
#include "fs_replace.h"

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

std::string output_stop_text() { return std::to_string(proc::kOutputStop >> 20) + "MB"; }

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

std::string write_failure_text(int error) {
  struct Reason {
    int error;
    const char* text;
  };
  static const Reason reasons[] = {
      {ENOSPC, "磁盘空间不足"},         {EDQUOT, "磁盘空间不足"},
      {EFBIG, "文件超出了允许的大小"},  {EACCES, "没有写入权限"},
      {EPERM, "没有写入权限"},          {EROFS, "磁盘是只读的"},
      {ENOENT, "文件夹不存在"},         {ENOTDIR, "文件夹不存在"},
      {EISDIR, "已有同名的文件夹"},     {ENAMETOOLONG, "路径太长"},
      {ELOOP, "链接层数太多"},          {EILSEQ, "路径中含有无法识别的字符"},
      {EIO, "磁盘读写出错"},            {ETXTBSY, "文件正被使用"},
      {EBUSY, "文件正被使用"},          {EMFILE, "打开的文件太多"},
      {ENFILE, "打开的文件太多"},       {ENOMEM, "内存不足"},
  };
  for (const Reason& r : reasons)
    if (r.error == error) return r.text;
  return "系统错误" + std::to_string(error);
}

std::string write_file_atomically(const std::string& path, const std::string& bytes) {
  // From here on the file system's names: the temporary is named beside the file it replaces.
  const std::optional<std::string> name = fsname::to_fs(path);
  if (!name) return write_failure_text(EILSEQ);
  if (fsreplace::dangling_link(*name)) return write_failure_text(ENOENT);
  const std::string target = fsreplace::replaced_name(*name, fsreplace::Owner::user);
  struct stat old;
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) return write_failure_text(EISDIR);

  // What writes of this file cut off earlier left goes first.
  const std::string folder = fsreplace::folder_of(target);
  const std::string file = target.substr(target.rfind('/') + 1);
  fsreplace::remove_leftovers(folder, file, fsreplace::Naming::suffixed);
  const fsreplace::Temporary tmp = fsreplace::create_temporary(folder, file, fsreplace::Naming::suffixed);
  int fd = tmp.fd;
  if (fd < 0) return write_failure_text(errno);
  // The lock lives on in this copy until the rename is done.
  const int lock = ::dup(fd);
  auto fail = [&](int error) {
    if (fd >= 0) ::close(fd);
    fsreplace::unmark_temporary(lock, tmp);
    ::unlink(tmp.path.c_str());
    if (lock >= 0) ::close(lock);
    return write_failure_text(error);
  };
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  if (::fchmod(fd, exists ? old.st_mode & 07777 : 0644) != 0) return fail(errno);
  if (::fsync(fd) != 0) return fail(errno);
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail(errno);
  fsreplace::unmark_temporary(lock, tmp);  // the replaced file carries no mark
  if (::rename(tmp.path.c_str(), target.c_str()) != 0) return fail(errno);
  if (lock >= 0) ::close(lock);
  if (int error = fsreplace::sync_folder(folder); error != 0) return write_failure_text(error);
  return {};
}

int finish(bool ok, const std::string& message, int* status, char* msg, int msg_size) {
  copy_bounded_gbk(message, msg, msg_size);
  int result = ok ? 0 : -1;
  if (status != nullptr) *status = result;
  return result;
}

}  // namespace brivale::backends

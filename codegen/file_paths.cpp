#include "codegen/file_paths.h"

#include <iconv.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

namespace codegen::paths {
namespace fs = std::filesystem;

std::string forward_slashes(const std::string& gbk) {
  std::string out = gbk;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte >= 0x81 && byte <= 0xFE && i + 1 < out.size())
      ++i;
    else if (out[i] == '\\')
      out[i] = '/';
  }
  return out;
}

namespace {

// GBK to UTF-8; the bytes as they are when they are no GBK text.
std::string gbk_to_utf8(const std::string& gbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) return gbk;
  std::vector<char> out(gbk.size() * 3 / 2 + 4);
  char* in_ptr = const_cast<char*>(gbk.data());
  std::size_t in_left = gbk.size();
  char* out_ptr = out.data();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return gbk;
  return std::string(out.data(), out.size() - out_left);
}

// The folder itself does not count as inside it.
bool strictly_inside(const fs::path& path, const fs::path& folder) {
  const fs::path rel = path.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

}  // namespace

std::string native(const std::string& gbk) { return gbk_to_utf8(forward_slashes(gbk)); }

std::optional<std::string> library_file(const std::string& program_dir, const std::string& reference) {
  const fs::path userlib = fs::path(native(program_dir) + "/userlib").lexically_normal();
  // Joined as text, the way the reference is stored: it begins with a separator.
  const fs::path file = fs::path(native(program_dir) + "/userlib" + native(reference)).lexically_normal();
  if (!strictly_inside(file, userlib)) return std::nullopt;
  return file.string();
}

std::optional<std::string> sub_program_file(const std::string& program_dir, const std::string& path) {
  const fs::path named(native(path));
  if (named.is_absolute()) return named.lexically_normal().string();
  const fs::path folder = fs::path(native(program_dir)).lexically_normal();
  const fs::path file = (folder / named).lexically_normal();
  if (!strictly_inside(file, folder)) return std::nullopt;
  return file.string();
}

std::optional<FileIdentity> regular_file(const std::string& native_path) {
  struct stat st {};
  if (stat(native_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace codegen::paths

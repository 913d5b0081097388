#include "codegen/file_paths.h"

#include <sys/stat.h>

#include <filesystem>

#include "fs_name.h"

namespace codegen::paths {
namespace fs = std::filesystem;

std::string forward_slashes(const std::string& gbk) { return fsname::forward_slashes(gbk); }

namespace {

// The folder itself does not count as inside it.
bool strictly_inside(const fs::path& path, const fs::path& folder) {
  const fs::path rel = path.lexically_relative(folder);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

}  // namespace

std::optional<std::string> library_file(const std::string& program_dir, const std::string& reference) {
  // GBK text with "/" between parts: no byte of a double-byte character is a "/", so the parts
  // are found on the bytes as they are.
  const fs::path userlib = fs::path(forward_slashes(program_dir) + "/userlib").lexically_normal();
  // Joined as text, the way the reference is stored: it begins with a separator.
  const fs::path file = fs::path(forward_slashes(program_dir) + "/userlib" + forward_slashes(reference)).lexically_normal();
  if (!strictly_inside(file, userlib)) return std::nullopt;
  return file.string();
}

std::optional<std::string> sub_program_file(const std::string& program_dir, const std::string& path) {
  const fs::path named(forward_slashes(path));
  if (named.is_absolute()) return named.lexically_normal().string();
  const fs::path folder = fs::path(forward_slashes(program_dir)).lexically_normal();
  const fs::path file = (folder / named).lexically_normal();
  if (!strictly_inside(file, folder)) return std::nullopt;
  return file.string();
}

std::optional<FileIdentity> regular_file(const std::string& path) {
  struct stat st {};
  if (fsname::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

}  // namespace codegen::paths

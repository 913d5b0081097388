// Paths that blocks store (GBK, either separator) turned into GBK paths with "/" that stay inside
// the folder they belong to; the file system's names are made only where a file is opened.
#pragma once

#include <optional>
#include <string>

namespace codegen::paths {

// Every "\" as "/", never touching the second byte of a double-byte GBK character.
std::string forward_slashes(const std::string& gbk);

// The library file that a library block references: program folder + "\userlib" + reference.
// nullopt when the reference leads out of the userlib folder.
std::optional<std::string> library_file(const std::string& program_dir, const std::string& reference);

// A sub-program file as a block names it: a full path as chosen, or a path relative to the
// program folder that must stay inside it. nullopt when a relative path leads out.
std::optional<std::string> sub_program_file(const std::string& program_dir, const std::string& path);

// The same file, however it is named (links included).
struct FileIdentity {
  unsigned long long device = 0, inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// nullopt when no regular file is there.
std::optional<FileIdentity> regular_file(const std::string& path);

}  // namespace codegen::paths

// What every writer that replaces a file by a temporary and a rename shares. Names here are the
// file system's (fs_name.h turns GBK paths into them): these calls convert nothing.
#pragma once

#include <string>

namespace fsreplace {

// The file a symbolic link leads to, so that a write replaces that file and keeps the link; ""
// when name is no link or leads nowhere.
std::string linked_file(const std::string &name);
// True when name is a symbolic link that leads nowhere (a write through it has no file to replace).
bool dangling_link(const std::string &name);
// The folder of a name ("." for a bare name, "/" at the top).
std::string folder_of(const std::string &name);
// Makes a rename in folder last through a power cut: 0, or the errno of the failure.
int sync_folder(const std::string &folder);

}  // namespace fsreplace

// What every writer that replaces a file by a temporary and a rename shares. Names here are the
// file system's (fs_name.h turns GBK paths into them): these calls convert nothing.
#pragma once

#include <string>

namespace fsreplace {

// Whose file a write replaces. A name the user chose (a project, a HEX) is written where a link at
// it leads, and the link stays; the program's own files (settings, clipboard, skin.txt, the library
// index) replace the name itself, so a link planted there never carries a write elsewhere.
enum class Owner { user, program };

// The file a symbolic link leads to, so that a write replaces that file and keeps the link; ""
// when name is no link or leads nowhere.
std::string linked_file(const std::string &name);
// True when name is a symbolic link that leads nowhere (a write through it has no file to replace).
bool dangling_link(const std::string &name);
// The name a write of name replaces: name itself, or for the user's file the file a link leads to.
std::string replaced_name(const std::string &name, Owner owner);
// The folder of a name ("." for a bare name, "/" at the top).
std::string folder_of(const std::string &name);
// Makes a rename in folder last through a power cut: 0, or the errno of the failure.
int sync_folder(const std::string &folder);

// Temporaries. Each is made beside the file it will replace, locked for as long as a descriptor of
// it is open, and marked with that file's name: by an extended attribute, or where the file system
// keeps none (vfat, ramfs) by a small mark file beside it. A later save of the same file then tells
// the temporaries of saves that were cut off from those still running and from anything else.
enum class Naming {
    numbered,  // "ini$$n.TMP", n = 0 .. 999, the first free one
    suffixed,  // the file's name, "." and six random letters or digits
};

struct Temporary {
    int fd = -1;       // open for writing and locked; -1 when none was made (errno says why)
    std::string path;  // folder and name
    std::string mark;  // the mark file, when one was made
};

// Makes a temporary for file (a name in folder). No free name leaves fd -1 with errno EEXIST.
Temporary create_temporary(const std::string &folder, const std::string &file, Naming naming);
// Takes the mark off before the temporary becomes the file. lock is any descriptor still open on it.
void unmark_temporary(int lock, const Temporary &temporary);
// Removes what saves of file cut off earlier left in folder: temporaries marked for it that no
// running save holds, with their marks. Nothing the mark does not prove is touched.
void remove_leftovers(const std::string &folder, const std::string &file, Naming naming);

}  // namespace fsreplace

// The one boundary between paths as the programs hold them (GBK text, "\" or "/" between parts)
// and names as the file system holds them (UTF-8, "/"). Every call that hands a path to the
// operating system goes through here, and every path that comes from it (program folder, current
// folder, listings, command lines, environment) is turned into GBK here, once.
//
// A name with characters GBK cannot hold (made by another program), or bytes that are no UTF-8,
// is refused: the calls fail with errno EILSEQ and refusal() words it for the user. Such names are
// not carried as GB18030: its four-byte forms are no GBK, so every stored file and every reader
// of the format (bounded copies counting double-byte characters, the input guard, the peer
// program) would take them for damage.
//
// No Qt here: the store and the back ends use it too. Qt file classes get their QString from
// fs_name_qt.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fsname {

// GBK path to the file system's name: UTF-8, every "\" a "/" (the second byte of a double-byte
// character is never taken for one). nullopt when the text is no GBK.
std::optional<std::string> to_fs(std::string_view gbk);
// The file system's text to GBK, separators as they are. nullopt when the text is no UTF-8 or
// holds a character outside GBK.
std::optional<std::string> from_fs(std::string_view name);
// The same for a path: a name holding "\" is refused too, since in a GBK path every "\" is a
// separator and the path would lead to another file.
std::optional<std::string> path_from_fs(std::string_view name);

// Every "\" as "/", never touching the second byte of a double-byte character: a GBK path in
// the form the programs join and show, still GBK.
std::string forward_slashes(std::string_view gbk);

// For std::filesystem: the path of to_fs, or an empty path (every call on it fails) when the text
// is no GBK.
std::filesystem::path path(std::string_view gbk);
// A path from std::filesystem back to GBK (nullopt as from_fs).
std::optional<std::string> from_path(const std::filesystem::path &path);

// The message (GBK) for a name that cannot be held; what could be read of the name is shown.
std::string refusal(std::string_view name);
// Same, for a name as the file system holds it, which path_from_fs refused (a character outside
// GBK, or a "\" inside a name).
std::string refusal_fs(std::string_view name);

// The usual calls, taking GBK paths. On a name that cannot be turned into one of the file system
// they fail with errno EILSEQ.
std::FILE *fopen(const std::string &gbk, const char *mode);
int open(const std::string &gbk, int flags, mode_t mode = 0);
// For reading a file that a user or another file names: a regular file only. A FIFO without a
// writer would block for good, a device never ends, a folder holds no text; each is refused
// (errno EINVAL, EISDIR for a folder) as a missing file is, without being opened for reading.
// *size receives the size of the file opened.
std::FILE *fopen_regular(const std::string &gbk, off_t *size = nullptr);
// The bytes of a regular file opened as fopen_regular opens it, no more than limit of them; more:
// the file holds more than that (its size said so, or a byte past the limit was there). nullopt
// when it cannot be opened (errno as fopen_regular sets it) or a read fails.
struct RegularBytes {
    std::string bytes;
    bool more = false;
};
std::optional<RegularBytes> read_regular(const std::string &gbk, std::size_t limit);
int stat(const std::string &gbk, struct stat *st);
int lstat(const std::string &gbk, struct stat *st);
int access(const std::string &gbk, int mode);
int rename(const std::string &from, const std::string &to);
int unlink(const std::string &gbk);
int mkdir(const std::string &gbk, mode_t mode = 0777);
int chmod(const std::string &gbk, mode_t mode);
bool is_file(const std::string &gbk);
bool is_dir(const std::string &gbk);
// The same for a name inside the open folder dir (a link put in the folder's place later is not
// gone through).
int openat(int dir, const std::string &gbk, int flags, mode_t mode = 0);
int unlinkat(int dir, const std::string &gbk, int flags = 0);
int renameat(int dir, const std::string &from, const std::string &to);

// What tells, without reading it, that a file is still the one a cache read: the same file, size
// and time of change.
struct FileStamp {
    dev_t device;
    ino_t inode;
    off_t size;
    timespec changed;
    bool operator==(const FileStamp &other) const;
};
// nullopt when the name names no regular file (or cannot be held).
std::optional<FileStamp> regular_file_stamp(const std::string &gbk);
// template ends in "XXXXXX"; on success it holds the GBK name made and the descriptor is returned.
int mkstemp(std::string &gbk_template);
int mkdtemp(std::string &gbk_template);

// Entries of a folder (names only, no "." or ".."), in GBK and sorted; names that cannot be held
// (path_from_fs) go to *refused (as the file system names them) when given. nullopt when the folder cannot be read.
struct Entry {
    std::string name;
    bool is_dir = false, is_file = false, is_symlink = false;
};
std::optional<std::vector<Entry>> list_dir(const std::string &gbk, std::vector<std::string> *refused = nullptr);

// Paths from the operating system, in GBK; nullopt when they cannot be held (path_from_fs).
std::optional<std::string> current_dir();
int change_dir(const std::string &gbk);
std::optional<std::string> executable_dir();   // folder of the running executable, no final "/"
// The program folder, where the data files and settings lie: the executable's, unless a test gave
// the program another (set_program_dir; "" for the executable's again).
std::optional<std::string> program_dir();
void set_program_dir(const std::string &gbk);
bool program_dir_is_set();
std::optional<std::string> getenv(const char *name);  // nullopt also when unset
std::optional<std::string> from_arg(const char *arg);  // a command-line argument, "\" kept

// A GBK text handed to the system as it stands (an argument, a web address): UTF-8, a "\" stays.
// nullopt when the text is no GBK.
std::optional<std::string> text_to_fs(std::string_view gbk);

// Arguments for exec: each GBK text as the file system's name (paths and plain texts alike).
// nullopt when one cannot be turned.
std::optional<std::vector<std::string>> exec_args(const std::vector<std::string> &gbk);

}  // namespace fsname

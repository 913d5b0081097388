/*
 * Creates the temporary files through which a file is replaced, and clears away those that
 * interrupted saves left behind. create_temporary makes the file, locks it and marks it with the
 * name of the file it is for, in an extended attribute or, failing that, in a mark file beside it.
 * remove_leftovers deletes a temporary only if name and mark fit and its lock is free, so the lock
 * protects a save still running. unmark_temporary takes the mark off again. The returned
 * descriptor carries the lock and must stay open for as long as that protection is wanted.
 */
#include "fs_replace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fsreplace {
namespace {

// remove_leftovers knows temporaries by these strings: after a change to one, leftovers marked the
// old way are no longer recognised.
constexpr const char *mark_attribute = "user.brivale.replaces";
constexpr const char *mark_suffix = ".brivale";
constexpr const char *mark_text = "brivale temporary of ";
constexpr int numbered_names = 1000;
constexpr int suffixed_tries = 100;

std::string joined(const std::string &folder, const std::string &name)
{
    return folder + (folder == "/" ? "" : "/") + name;
}

bool numbered_name(const char *name)
{
    // Accepts "ini$$0.TMP" to "ini$$999.TMP" and a few digits more. The 7 in the format keeps the
    // ending within end, and a longer ending does not compare equal.
    unsigned n = 0;
    char end[8] = "";
    return std::sscanf(name, "ini$$%u.%7s", &n, end) == 2 && std::strcmp(end, "TMP") == 0 && std::strlen(name) < 16;
}

// What mkstemp adds to the file's name.
bool suffixed_name(std::string_view name, const std::string &file)
{
    // Seven is the dot and six characters: for "a.ini" (5) the name "a.ini.k29QzB" has 12. The
    // size is tested first, so the index after it is in range.
    if (name.size() != file.size() + 7 || name.substr(0, file.size()) != file || name[file.size()] != '.') return false;
    for (char c : name.substr(file.size() + 1))
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9')) return false;
    return true;
}

// A numbered name does not tell which file it was for; there the mark alone decides.
bool temporary_name(const char *name, const std::string &file, Naming naming)
{
    return naming == Naming::numbered ? numbered_name(name) : suffixed_name(name, file);
}

std::string mark_name(const std::string &temporary) { return temporary + mark_suffix; }

bool marked_by_attribute(int fd, const std::string &file)
{
    // The value has no closing null, so its length is the returned n. One too long for the buffer
    // makes the call fail and counts as no mark.
    char value[NAME_MAX + 1];
    ssize_t n = ::fgetxattr(fd, mark_attribute, value, sizeof value);
    return n >= 0 && std::string_view(value, static_cast<std::size_t>(n)) == file;
}

// The mark file beside a temporary, read without following a link or waiting on a FIFO.
bool marked_by_file(int at, const std::string &mark, const std::string &file)
{
    int fd = ::openat(at, mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string expected = mark_text + file;
    char text[NAME_MAX + 64];
    struct stat st;
    ssize_t n = -1;
    // Only a mark of exactly the expected size is read, so a half-written one does not count.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(expected.size()))
        n = ::read(fd, text, sizeof text);
    ::close(fd);
    return n >= 0 && std::string_view(text, static_cast<std::size_t>(n)) == expected;
}

// O_EXCL leaves a mark already there untouched. If the text cannot be written whole, the new file
// is removed again.
bool make_mark_file(const std::string &folder, const std::string &temporary, const std::string &file)
{
    const std::string mark = joined(folder, mark_name(temporary));
    int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    const std::string text = mark_text + file;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(mark.c_str());
        return false;
    }
    return true;
}

// Anything that may stand at name counts; a name too long for the file system holds nothing.
bool exists(const std::string &name)
{
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0 || (errno != ENOENT && errno != ENAMETOOLONG);
}

// Opens a new temporary of the given short name, unless a mark of that name is still there: a
// temporary it vouched for could then be taken for a leftover before this one is locked.
int open_new(const std::string &folder, const std::string &name)
{
    if (exists(joined(folder, mark_name(name)))) {
        errno = EEXIST;
        return -1;
    }
    return ::open(joined(folder, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int open_numbered(const std::string &folder, std::string *name)
{
    for (int n = 0; n < numbered_names; ++n) {
        *name = "ini$$" + std::to_string(n) + ".TMP";
        int fd = open_new(folder, *name);
        // Only a taken name leads to the next number; any other error would recur, and is returned
        // at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

int open_suffixed(const std::string &folder, const std::string &file, std::string *name)
{
    for (int tries = 0; tries < suffixed_tries; ++tries) {
        std::string path = joined(folder, file + ".XXXXXX");
        // mkostemp picks the name itself, so the check for an old mark can only follow, and a file
        // that fails it is dropped. The short name is the tail of the path: in "/d/a.ini.k29QzB"
        // (15) it starts at 15 - 5 - 7 = 3.
        int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        *name = path.substr(path.size() - file.size() - 7);
        if (!exists(joined(folder, mark_name(*name)))) return fd;
        ::close(fd);
        ::unlink(path.c_str());
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

// Empty when name is no link or leads nowhere. Otherwise the absolute path with all links
// resolved, those of the folders too.
std::string linked_file(const std::string &name)
{
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return {};
    char *real = ::realpath(name.c_str(), nullptr);
    if (!real)
        return {};
    std::string resolved = real;
    std::free(real);
    return resolved;
}

// Any failure to follow the link counts, a loop for instance, not just a missing target.
bool dangling_link(const std::string &name)
{
    struct stat st;
    return ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) != 0;
}

// A rename onto a link replaces the link, not the file behind it. Except for Owner::program the
// target's name is therefore used; a dangling link keeps its own name.
std::string replaced_name(const std::string &name, Owner owner)
{
    if (owner == Owner::program) return name;
    std::string through = linked_file(name);
    return through.empty() ? name : through;
}

// "a" gives ".", "/a" gives "/" and "/d/a" gives "/d".
std::string folder_of(const std::string &name)
{
    std::size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// Makes a rename in the folder last through a crash. Returns 0 or the errno value itself, not -1.
int sync_folder(const std::string &folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the rename is then as lasting as they make it.
    return rc == EINVAL || rc == EROFS ? 0 : rc;
}

// The mark file is tried only if the attribute cannot be set, so an empty mark in the result means
// the attribute or no mark at all. When locking or marking fails the temporary is still returned;
// remove_leftovers then passes it over for want of a mark.
Temporary create_temporary(const std::string &folder, const std::string &file, Naming naming)
{
    Temporary made;
    std::string name;
    made.fd = naming == Naming::numbered ? open_numbered(folder, &name) : open_suffixed(folder, file, &name);
    if (made.fd < 0) return made;
    made.path = joined(folder, name);
    // Marked only once locked: a mark on a temporary nobody locks is a save that was cut off.
    if (::flock(made.fd, LOCK_EX) == 0 && ::fsetxattr(made.fd, mark_attribute, file.data(), file.size(), 0) != 0 &&
        make_mark_file(folder, name, file))
        made.mark = joined(folder, mark_name(name));
    return made;
}

// lock is a descriptor of the temporary. The attribute belongs to the file and goes along with a
// rename, so it would otherwise stay on the finished file.
void unmark_temporary(int lock, const Temporary &temporary)
{
    if (!temporary.mark.empty())
        ::unlink(temporary.mark.c_str());
    else
        (void)::fremovexattr(lock, mark_attribute);
}

void remove_leftovers(const std::string &folder, const std::string &file, Naming naming)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    // Belongs to dir: closedir closes it.
    int at = ::dirfd(dir);
    while (const struct dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const std::string mark = mark_name(name);
        if (!temporary_name(entry->d_name, file, naming)) {
            // A mark whose temporary is gone vouches for nothing any more.
            const std::size_t cut = name.size() - std::strlen(mark_suffix);
            // For a name shorter than the suffix cut has wrapped round; the size test comes first
            // and keeps it from being used. Only ENOENT proves the temporary gone, so any other
            // error leaves the mark.
            struct stat st;
            if (name.size() > std::strlen(mark_suffix) && name.compare(cut, std::string::npos, mark_suffix) == 0 &&
                temporary_name(name.substr(0, cut).c_str(), file, naming) && marked_by_file(at, name, file) &&
                ::fstatat(at, name.substr(0, cut).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
                ::unlinkat(at, name.c_str(), 0);
            continue;
        }
        int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        bool by_file = false;
        // Asked before the lock, so that files of others are never locked, and again after it, as
        // the save may have taken its mark off in between.
        auto marked = [&] {
            by_file = false;
            if (marked_by_attribute(fd, file)) return true;
            by_file = marked_by_file(at, mark, file);
            return by_file;
        };
        // The name may lead to another file since the open; it is removed only if it still has the
        // same device and inode. The mark file goes last: if the run stops in between, a later one
        // finds it without its temporary and removes it above.
        struct stat held, named;
        // A lock taken here means the save that marked it has ended.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && marked() && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            marked() && ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino && ::unlinkat(at, entry->d_name, 0) == 0 &&
            by_file)
            ::unlinkat(at, mark.c_str(), 0);
        ::close(fd);
    }
    ::closedir(dir);
}

}  // namespace fsreplace

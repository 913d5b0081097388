/*
 * Lets callers name files in GBK while the system sees UTF-8. A name goes out through to_fs, which
 * also makes each "\" a "/", then to the system call of the same purpose; names the system gives
 * come back through from_fs or path_from_fs. Both directions rest on convert, which fails rather
 * than substitutes, so a name that has no exact form never leads to some other file. The wrappers
 * returning int or FILE report that as EILSEQ, like a failed system call. refusal and refusal_fs
 * word the message for the user. The one setting held here is the program folder.
 */
#include "fs_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include "charsets.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fsname {
namespace {

// A GBK character of two bytes starts in this range, and its second byte may be 0x5C, the code of
// "\". Code that looks for separators in GBK text must therefore step over whole pairs.
bool lead_byte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Strict: nullopt on any byte the source charset rejects or the target cannot hold.
std::optional<std::string> convert(const char *to, const char *from, std::string_view in)
{
    // Both sides are GBK or UTF-8, which agree on ASCII; most names are ASCII, and opening a
    // converter was most of the cost of opening a small file.
    if (charsets::ascii(in)) return std::string(in);
    // The descriptor comes from charsets and is not closed here on any path.
    iconv_t cd = charsets::descriptor(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char buffer[1024];
    char *src = const_cast<char *>(in.data());
    std::size_t left = in.size();
    bool ok = true;
    // E2BIG only means the buffer is full: src and left have moved on, and the next round
    // continues there. 600 Chinese characters (1200 bytes of GBK) need 1800 bytes of UTF-8: the
    // first round gives 341 of them in 1023 bytes, the second the other 259. A bad character, or
    // one cut off at the end, gives another errno and the whole result is dropped.
    while (ok && left > 0) {
        char *dst = buffer;
        std::size_t room = sizeof buffer;
        std::size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) ok = false;
    }
    if (!ok) return std::nullopt;
    return out;
}

// What can be shown of a name that is no clean text: each unreadable byte as "?".
std::string lossy(const char *to, const char *from, std::string_view in)
{
    std::string out;
    std::size_t i = 0;
    while (i < in.size()) {
        // The longest piece that converts, taken greedily one character at a time.
        std::size_t best = 0;
        std::string piece;
        // Lengths are tried from the shortest, so each round takes one character: ASCII at n = 1,
        // a Chinese one in UTF-8 at n = 3. Four bytes is the longest UTF-8 form.
        for (std::size_t n = 1; n <= 4 && i + n <= in.size(); ++n)
            if (auto c = convert(to, from, in.substr(i, n))) {
                best = n;
                piece = *c;
                break;
            }
        // best is at least 1 from here on, so the outer loop moves forward even over bytes that
        // mean nothing. A four-byte UTF-8 character that GBK lacks becomes one "?", not four.
        if (best == 0) {
            out.push_back('?');
            best = 1;
            // Skip the rest of an unconvertible UTF-8 character in one go.
            if (std::strcmp(from, "UTF-8") == 0)
                while (i + best < in.size() && (static_cast<unsigned char>(in[i + best]) & 0xC0) == 0x80) ++best;
        }
        out += piece;
        i += best;
    }
    return out;
}

// Converts the name and hands it to fn; a name that does not convert never reaches fn, and the
// caller sees -1 and EILSEQ. Callers thus need only the usual check of the result and errno.
template <class Fn>
auto with_name(const std::string &gbk, Fn fn) -> decltype(fn(std::string()))
{
    auto name = to_fs(gbk);
    if (!name) {
        errno = EILSEQ;
        return -1;
    }
    return fn(*name);
}

// Turns the name the system filled in (same length as given) back into GBK in place.
bool take_back(const std::string &made, std::string &gbk)
{
    // gbk is changed only on success.
    auto back = from_fs(made);
    if (!back) return false;
    gbk = *back;
    return true;
}

}  // namespace

// The conversion must come before the slashes are changed: the GBK bytes 0x81 0x5C are one
// character, and replacing 0x5C first would break it.
std::optional<std::string> to_fs(std::string_view gbk)
{
    auto utf8 = convert("UTF-8", "GBK", gbk);
    if (!utf8) return std::nullopt;
    // After the conversion a "\" byte is always the separator: UTF-8 never uses it inside a character.
    std::replace(utf8->begin(), utf8->end(), '\\', '/');
    return utf8;
}

// A "\" in the name stays in the result, and to_fs would later read it as a separator. For names
// that will be opened again use path_from_fs.
std::optional<std::string> from_fs(std::string_view name) { return convert("GBK", "UTF-8", name); }

// A file the system calls "a\b" would come back through to_fs as "a/b", the file b in a folder a.
// Such names are refused instead.
std::optional<std::string> path_from_fs(std::string_view name)
{
    // UTF-8 never uses the byte inside a character: each one is a "\" of the name.
    if (name.find('\\') != std::string_view::npos) return std::nullopt;
    return from_fs(name);
}

// Works on the GBK bytes without converting them, so it cannot fail on a bad name as to_fs can. A
// lead byte takes the byte after it along unseen; one that ends the string stays as it is.
std::string forward_slashes(std::string_view gbk)
{
    std::string out(gbk);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (lead_byte(static_cast<unsigned char>(out[i])) && i + 1 < out.size())
            ++i;
        else if (out[i] == '\\')
            out[i] = '/';
    }
    return out;
}

// An empty path stands for a name that does not convert; errno is not set for it.
std::filesystem::path path(std::string_view gbk)
{
    auto name = to_fs(gbk);
    return name ? std::filesystem::path(*name) : std::filesystem::path();
}

std::optional<std::string> from_path(const std::filesystem::path &p) { return path_from_fs(p.native()); }

std::string refusal(std::string_view name)
{
    std::string shown;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        // A pair that does not convert uses up only its first byte, shown as "?"; the second is
        // then judged by itself and shown if it is ASCII.
        if (lead_byte(c) && i + 1 < name.size() && convert("UTF-8", "GBK", name.substr(i, 2))) {
            shown.append(name.substr(i, 2));
            ++i;
        } else {
            shown.push_back(c < 0x80 ? static_cast<char>(c) : '?');
        }
    }
    return "您好！路径“" + shown + "”中含有本软件无法识别的字符（GBK字符集以外的字符），无法使用！请改用中文、英文或数字命名的文件夹和文件。";
}

// Takes the name as the system gave it, in contrast to refusal, which takes GBK. A name that
// converts but has a "\" gets a message of its own, as its characters are all readable; otherwise
// lossy first makes GBK of it, which refusal can show.
std::string refusal_fs(std::string_view name)
{
    auto held = from_fs(name);
    if (held && name.find('\\') != std::string_view::npos)
        return "您好！路径“" + *held +
               "”中的文件夹或文件名含有反斜杠“\\”，本软件会把它当作路径分隔符，无法使用！请改用中文、英文或数字命名的文件夹和文件。";
    return refusal(lossy("GBK", "UTF-8", name));
}

std::FILE *fopen(const std::string &gbk, const char *mode)
{
    auto name = to_fs(gbk);
    if (!name) {
        errno = EILSEQ;
        return nullptr;
    }
    return std::fopen(name->c_str(), mode);
}

// Opens for reading, and only a regular file: a folder gives EISDIR, anything else (a FIFO, a
// device) EINVAL. size may be null; it is filled from the opened file, not from the earlier look
// at the name. The caller closes the result.
std::FILE *fopen_regular(const std::string &gbk, off_t *size)
{
    auto name = to_fs(gbk);
    if (!name) {
        errno = EILSEQ;
        return nullptr;
    }
    auto regular = [](const struct stat &st) {
        if (S_ISREG(st.st_mode)) return true;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    };
    // Looked at before the open, which has effects of its own on some devices; and again on what
    // was opened (without waiting for a writer), since the name may lead elsewhere by then.
    struct stat st {};
    if (::stat(name->c_str(), &st) != 0 || !regular(st)) return nullptr;
    // O_NOCTTY keeps a terminal that took the name's place from becoming the controlling one.
    const int fd = ::open(name->c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const int flags = ::fcntl(fd, F_GETFL);
    std::FILE *file = nullptr;
    // O_NONBLOCK was for the open alone and is cleared before stdio reads. Once fdopen succeeds
    // the descriptor belongs to the FILE, and fclose closes it.
    if (::fstat(fd, &st) == 0 && regular(st) && flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
        file = ::fdopen(fd, "rb");
    if (!file) {
        // close may change errno, and the caller is to see why the opening failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    if (size) *size = st.st_size;
    return file;
}

// Returns at most limit bytes, with more telling whether the file had others beyond them.
std::optional<RegularBytes> read_regular(const std::string &gbk, std::size_t limit)
{
    off_t size = 0;
    std::FILE *file = fopen_regular(gbk, &size);
    if (!file) return std::nullopt;
    RegularBytes read;
    // Grown only as the bytes come: the limit may be far above what the file holds.
    char chunk[65536];
    while (read.bytes.size() <= limit) {
        // Asks for one byte past the limit, to tell a full file from a longer one. With limit 10
        // the first read wants 11: a file of 10 bytes gives 10 and ends the loop with more false;
        // a longer one gives 11, so more is true and the bytes are cut back to 10.
        const std::size_t want = std::min(sizeof chunk, limit - read.bytes.size() + 1);
        const std::size_t got = std::fread(chunk, 1, want, file);
        read.bytes.append(chunk, got);
        if (got < want) break;
    }
    // The size at opening counts too, in case the file shrank while it was read.
    read.more = read.bytes.size() > limit || static_cast<std::uintmax_t>(size) > limit;
    // Must be asked before fclose, after which the FILE is gone. A failed read discards what had
    // arrived and is reported as EIO.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        errno = EIO;
        return std::nullopt;
    }
    if (read.bytes.size() > limit) read.bytes.resize(limit);
    return read;
}

// The "::" inside the lambda is needed here and in the wrappers below: within this namespace a
// plain open would find this function again.
int open(const std::string &gbk, int flags, mode_t mode)
{
    return with_name(gbk, [&](const std::string &n) { return ::open(n.c_str(), flags, mode); });
}

int stat(const std::string &gbk, struct stat *st)
{
    return with_name(gbk, [&](const std::string &n) { return ::stat(n.c_str(), st); });
}

int lstat(const std::string &gbk, struct stat *st)
{
    return with_name(gbk, [&](const std::string &n) { return ::lstat(n.c_str(), st); });
}

int access(const std::string &gbk, int mode)
{
    return with_name(gbk, [&](const std::string &n) { return ::access(n.c_str(), mode); });
}

// Both names are converted before the system is called, so a bad one on either side leaves the
// files untouched.
int rename(const std::string &from, const std::string &to)
{
    auto target = to_fs(to);
    if (!target) {
        errno = EILSEQ;
        return -1;
    }
    return with_name(from, [&](const std::string &n) { return ::rename(n.c_str(), target->c_str()); });
}

int unlink(const std::string &gbk)
{
    return with_name(gbk, [&](const std::string &n) { return ::unlink(n.c_str()); });
}

int mkdir(const std::string &gbk, mode_t mode)
{
    return with_name(gbk, [&](const std::string &n) { return ::mkdir(n.c_str(), mode); });
}

int chmod(const std::string &gbk, mode_t mode)
{
    return with_name(gbk, [&](const std::string &n) { return ::chmod(n.c_str(), mode); });
}

int openat(int dir, const std::string &gbk, int flags, mode_t mode)
{
    return with_name(gbk, [&](const std::string &n) { return ::openat(dir, n.c_str(), flags, mode); });
}

int unlinkat(int dir, const std::string &gbk, int flags)
{
    return with_name(gbk, [&](const std::string &n) { return ::unlinkat(dir, n.c_str(), flags); });
}

// Both names are taken relative to the same dir.
int renameat(int dir, const std::string &from, const std::string &to)
{
    auto target = to_fs(to);
    if (!target) {
        errno = EILSEQ;
        return -1;
    }
    return with_name(from, [&](const std::string &n) { return ::renameat(dir, n.c_str(), dir, target->c_str()); });
}

// Follows links, as the stat called is the wrapper above. False also covers a name that does not
// convert or cannot be looked up.
bool is_file(const std::string &gbk)
{
    struct stat st {};
    return stat(gbk, &st) == 0 && S_ISREG(st.st_mode);
}

bool is_dir(const std::string &gbk)
{
    struct stat st {};
    return stat(gbk, &st) == 0 && S_ISDIR(st.st_mode);
}

// Tells whether a name still leads to the same unchanged file, without reading it. A file swapped
// in by a rename differs by inode even if size and time agree; changed holds the modification
// time.
bool FileStamp::operator==(const FileStamp &other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

std::optional<FileStamp> regular_file_stamp(const std::string &gbk)
{
    struct stat st {};
    if (stat(gbk, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim};
}

int mkstemp(std::string &gbk_template)
{
    // n is taken by value because mkstemp writes the chosen letters into it. The caller's template
    // must end in XXXXXX and receives the finished name, with "/" for any "\".
    return with_name(gbk_template, [&](std::string n) {
        int fd = ::mkstemp(n.data());
        if (fd >= 0 && !take_back(n, gbk_template)) {  // cannot happen: the system adds ASCII only
            ::close(fd);
            ::unlink(n.c_str());
            // Set last, since close and unlink may change errno.
            errno = EILSEQ;
            return -1;
        }
        return fd;
    });
}

// Returns 0 or -1, not the system's pointer; the name comes back in the template.
int mkdtemp(std::string &gbk_template)
{
    return with_name(gbk_template, [&](std::string n) {
        if (!::mkdtemp(n.data())) return -1;
        if (!take_back(n, gbk_template)) {
            ::rmdir(n.c_str());
            errno = EILSEQ;
            return -1;
        }
        return 0;
    });
}

// Nullopt means the folder could not be named or opened. Entries that have no usable GBK name are
// left out, and their raw system bytes go to refused, the form refusal_fs takes.
std::optional<std::vector<Entry>> list_dir(const std::string &gbk, std::vector<std::string> *refused)
{
    auto name = to_fs(gbk);
    if (!name) return std::nullopt;
    DIR *dir = ::opendir(name->c_str());
    if (!dir) return std::nullopt;
    std::vector<Entry> entries;
    while (dirent *e = ::readdir(dir)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        auto held = path_from_fs(n);
        if (!held) {
            if (refused) refused->emplace_back(n);
            continue;
        }
        Entry entry{*held};
        struct stat st {};
        std::string full = *name + "/" + std::string(n);
        // lstat sees the link and stat what it leads to, so a link to a folder is both is_symlink
        // and is_dir. For a dangling link stat fails and the other two flags keep their initial
        // values.
        if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) entry.is_symlink = true;
        if (::stat(full.c_str(), &st) == 0) {
            entry.is_dir = S_ISDIR(st.st_mode);
            entry.is_file = S_ISREG(st.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    // readdir promises no order; this one is by GBK bytes.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return entries;
}

std::optional<std::string> current_dir()
{
    std::error_code error;
    auto here = std::filesystem::current_path(error);
    if (error) return std::nullopt;
    return from_path(here);
}

// Changes the folder for the whole process: relative names given to the other functions start from
// it afterwards.
int change_dir(const std::string &gbk)
{
    return with_name(gbk, [&](const std::string &n) { return ::chdir(n.c_str()); });
}

// Falls back to the current folder when the link cannot be read, but not when the path has no GBK
// form: that gives nullopt.
std::optional<std::string> executable_dir()
{
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return current_dir();
    return from_path(exe.parent_path());
}

namespace {
std::string g_program_dir;  // GBK; empty: the executable's folder
}

std::optional<std::string> program_dir()
{
    if (!g_program_dir.empty()) return g_program_dir;
    return executable_dir();
}

// An empty gbk takes an earlier setting back.
void set_program_dir(const std::string &gbk) { g_program_dir = gbk; }

bool program_dir_is_set() { return !g_program_dir.empty(); }

// Reads the value as a path, so one with a "\" or without a GBK form gives nullopt, just like an
// unset variable.
std::optional<std::string> getenv(const char *name)
{
    const char *value = name ? std::getenv(name) : nullptr;
    if (!value) return std::nullopt;
    return path_from_fs(value);
}

std::optional<std::string> from_arg(const char *arg)
{
    if (!arg) return std::nullopt;
    return from_fs(arg);
}

std::optional<std::string> text_to_fs(std::string_view gbk) { return convert("UTF-8", "GBK", gbk); }

// All or nothing: one argument that does not convert fails the list, so no program is started with
// arguments missing or shifted.
std::optional<std::vector<std::string>> exec_args(const std::vector<std::string> &gbk)
{
    std::vector<std::string> out;
    out.reserve(gbk.size());
    for (const std::string &a : gbk) {
        // Arguments are no paths of ours: a "\" in them stays.
        auto utf8 = text_to_fs(a);
        if (!utf8) return std::nullopt;
        out.push_back(std::move(*utf8));
    }
    return out;
}

}  // namespace fsname

// The INI text format: the generic reader and writer over line functions, and files.
#include "gbk.h"
#include "ini_internal.h"
#include "fs_name.h"
#include "fs_replace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace gbk = brivale::gbk;
using namespace brivale::ini;

namespace {

// ---------------------------------------------------------------- writing

bool ends_in_lone_lead(std::string_view text)
{
    bool lone = false;
    const char *p = text.data(), *end = p + text.size();
    while (p < end) {
        std::size_t len = gbk::char_len(p, end);
        lone = len == 1 && gbk::is_lead(static_cast<unsigned char>(*p));
        p += len;
    }
    return lone;
}

struct Writer {
    IniStruct *store;
    Ini_WriteLineFunc write_line;
    void *data;
    std::string line;

    int emit(const std::string &text) { return write_line(data, text.c_str()); }

    int emit_checked()
    {
        if (line.size() > INI_MAX_LINE_LENGTH)
            return INI_ERR_IO;  // it could not be read back whole
        return emit(line);
    }

    int item_line(const IniItem &item, const char *piece_name, std::string_view value)
    {
        line.assign(item.name);
        if (piece_name)
            line += piece_name;
        line += store->written_separator;
        if (item.quoted)
            line += '"';
        line += value;
        if (item.quoted)
            line += '"';
        return emit_checked();
    }

    int item(const IniItem &item)
    {
        std::string_view value = item.value;
        if (value.size() <= INI_VALUE_PIECE_LENGTH)
            return item_line(item, nullptr, value);
        int number = 1;
        while (!value.empty()) {
            std::size_t take = gbk::bounded_length(value.data(), value.size(), INI_VALUE_PIECE_LENGTH);
            char piece_name[24];
            std::snprintf(piece_name, sizeof piece_name, " Line%04d", number++);
            if (int rc = item_line(item, piece_name, value.substr(0, take)); rc < 0)
                return rc;
            value.remove_prefix(take);
        }
        return 0;
    }

    int run()
    {
        const bool comments = store->keeps_comments;
        int rc;
        if (comments && store->header_comment) {
            if ((rc = emit(*store->header_comment)) < 0 || (rc = emit("")) < 0)
                return rc;
        }
        for (const auto &s : store->sections) {
            if (comments && s->comment && (rc = emit(*s->comment)) < 0)
                return rc;
            // A name ending in a lead byte alone would take the closing bracket as its trail byte
            // when read back, and the section would be lost.
            if (ends_in_lone_lead(s->name))
                return INI_ERR_IO;
            line.assign(1, store->section_start);
            line += s->name;
            line += store->section_end;
            if ((rc = emit_checked()) < 0)
                return rc;
            for (const auto &it : s->items) {
                if (comments && it->comment && (rc = emit(*it->comment)) < 0)
                    return rc;
                if ((rc = item(*it)) < 0)
                    return rc;
            }
            if ((rc = emit("")) < 0)
                return rc;
        }
        if (comments && store->trailing_comment && (rc = emit(*store->trailing_comment)) < 0)
            return rc;
        return 0;
    }
};

// ---------------------------------------------------------------- reading

// Offset of the first occurrence of token in text, scanning by characters, or npos.
std::size_t find_by_chars(std::string_view text, std::string_view token)
{
    const char *p = text.data(), *end = p + text.size();
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x81) {  // single bytes: look for the token at once
            const char *q = p;
            while (q < end && static_cast<unsigned char>(*q) < 0x81 && *q != token[0])
                ++q;
            if (q == end)
                break;
            if (*q != token[0]) {
                p = q;
                continue;
            }
            p = q;
            if (static_cast<std::size_t>(end - p) >= token.size() && std::memcmp(p, token.data(), token.size()) == 0)
                return static_cast<std::size_t>(p - text.data());
            ++p;
            continue;
        }
        p += gbk::char_len(p, end);
    }
    return std::string_view::npos;
}

// Offset of the last single-byte character c in text, or npos.
std::size_t rfind_by_chars(std::string_view text, char c)
{
    std::size_t found = std::string_view::npos;
    const char *p = text.data(), *end = p + text.size();
    while (p < end) {
        std::size_t len = gbk::char_len(p, end);
        if (len == 1 && *p == c)
            found = static_cast<std::size_t>(p - text.data());
        p += len;
    }
    return found;
}

bool all_blank(std::string_view text) { return trim(text).empty(); }

// The number after " Line" when the name has the form of a piece of a long value, else 0.
long piece_number(std::string_view name, std::size_t *base_length)
{
    std::size_t at = name.find(" Line");
    if (at == std::string_view::npos)
        return 0;
    std::string_view digits = name.substr(at + 5);
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    long number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc())
        return 0;  // too large to convert: not a piece
    *base_length = at;
    return number == 0 ? -1 : number;  // -1: a piece, but not a first one
}

// A first piece takes the values of the pieces after it, which are dropped; one pass that keeps
// the items in place, so a section of many long values costs no more than its size.
void join_long_values(IniSection *s)
{
    auto &items = s->items;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < items.size();) {
        std::size_t base = 0;
        std::size_t j = i + 1;
        if (piece_number(items[i]->name, &base) == 1) {
            std::size_t ignored;
            while (j < items.size()) {
                long n = piece_number(items[j]->name, &ignored);
                if (n == 0 || n == 1)
                    break;
                items[i]->value += items[j]->value;
                // Blanks a quoted piece held at its ends would be lost if the whole went unquoted.
                items[i]->quoted = items[i]->quoted || items[j]->quoted;
                ++j;
            }
            items[i]->name.resize(trim(std::string_view(items[i]->name).substr(0, base)).size());
        }
        if (kept != i)
            items[kept] = std::move(items[i]);
        ++kept;
        i = j;
    }
    items.resize(kept);
}

struct Reader {
    IniStruct *store;
    std::optional<std::string> pending;
    IniSection *current = nullptr;
    // One flag per section read: its items came in name order and none is a piece of a long value,
    // so neither joining nor sorting needs to look at them again.
    std::vector<bool> plain;

    void add_comment(std::string_view line)
    {
        if (pending)
            *pending += "\r\n";
        else
            pending.emplace();
        *pending += line;
    }

    void invalid_line()
    {
        if (!current && pending && !store->header_comment) {
            store->header_comment = std::move(pending);
            pending.reset();
        }
        // A pending comment stays pending across invalid lines inside a section.
    }

    // Returns true when the line is a section header (valid or refused).
    bool section_header(std::string_view text, int line_number)
    {
        if (text.empty() || text.front() != store->section_start)
            return false;
        std::string_view inner = text.substr(1);
        std::size_t close = rfind_by_chars(inner, store->section_end);
        if (close == std::string_view::npos || !all_blank(inner.substr(close + 1)))
            return false;
        std::string_view name = trim(inner.substr(0, close));
        if (name.empty())
            return false;
        std::string name_copy(name);
        if (store->filter && !store->filter(store, name_copy.c_str(), store->filter_data)) {
            current = nullptr;
            pending.reset();
            return true;
        }
        auto sec = std::make_unique<IniSection>();
        sec->name = std::move(name_copy);
        sec->sorted = store->sorting;
        sec->line = line_number;
        sec->items.reserve(16);
        sec->comment = std::move(pending);
        pending.reset();
        current = sec.get();
        plain.push_back(true);  // first: a flag beyond the sections read is never looked at
        store->sections.push_back(std::move(sec));
        return true;
    }

    bool item(std::string_view text, int line_number)
    {
        std::size_t at = find_by_chars(text, store->separator);
        if (at == std::string_view::npos)
            return false;
        std::string_view name = trim(text.substr(0, at));
        std::string_view value = trim(text.substr(at + store->separator.size()));
        if (name.empty() || value.empty())
            return false;
        if (!current) {
            pending.reset();
            return true;
        }
        auto it = new_item(&store->texts);
        it->name.assign(name);
        // '"' is below 0x40, so a final quote is never the trail byte of a double-byte character.
        it->quoted = value.size() > 1 && value.front() == '"' && value.back() == '"';
        if (it->quoted)
            value = value.substr(1, value.size() - 2);
        it->value.assign(value);
        it->line = line_number;
        it->comment = std::move(pending);
        pending.reset();
        if (plain.back()) {
            std::size_t base;
            if (piece_number(it->name, &base) != 0 ||
                (!current->items.empty() && compare_names(current->items.back()->name, it->name) > 0))
                plain.back() = false;
        }
        current->items.push_back(std::move(it));
        return true;
    }

    void line(std::string_view raw, int line_number)
    {
        std::string_view text = raw;
        while (!text.empty() && gbk::is_blank(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
        if (text.substr(0, store->comment_marker.size()) == store->comment_marker) {
            if (store->keeps_comments)
                add_comment(raw);
            else
                invalid_line();
            return;
        }
        if (text.empty() || text.front() != store->section_start) {
            if (!item(text, line_number))
                invalid_line();
        } else if (!section_header(text, line_number)) {
            invalid_line();
        }
    }

    // Joins long values of the sections read, then restores order and indexes.
    void finish(std::size_t first_new)
    {
        if (pending && !store->trailing_comment)
            store->trailing_comment = std::move(pending);
        pending.reset();
        for (std::size_t i = first_new; i < store->sections.size(); ++i)
            if (!plain[i - first_new])
                join_long_values(store->sections[i].get());
        if (store->sorting)
            sort_store(store, first_new, plain);
        if (store->has_index)
            rebuild_indexes(store);
        hint_all_sections(store);
    }
};

// ---------------------------------------------------------------- files

struct FileLines {
    LineFile lf;
};

// A file read up to a bound (none when negative): a file that grows past it while it is read ends
// the reading.
struct BoundedFile {
    FILE *file;
    long long left;
    bool grew = false;
};

int read_bounded(void *data, char *buffer, int size)
{
    auto *source = static_cast<BoundedFile *>(data);
    if (source->left >= 0 && size > source->left)
        size = static_cast<int>(source->left) + 1;  // one byte more shows a file that grew
    int n = LineFile_ReadFromFile(source->file, buffer, size);
    if (n > 0 && source->left >= 0) {
        if (n > source->left) {
            source->grew = true;
            return INI_ERR_READ;
        }
        source->left -= n;
    }
    return n;
}

int read_file_line(void *data, char *line, int *end_of_input, int *line_number)
{
    LineFile lf = static_cast<FileLines *>(data)->lf;
    int rc = LineFile_Read(lf, line, INI_MAX_LINE_LENGTH + 1, end_of_input);
    *line_number = LineFile_NumLinesRead(lf);
    return rc;
}

int write_error_code(int err)
{
    switch (err) {
    case ENOMEM: return INI_ERR_NO_MEMORY;
    case EACCES:
    case EPERM:
    case EROFS: return INI_ERR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT: return INI_ERR_DISK_FULL;
    default: return INI_ERR_IO;
    }
}

int rename_error_code(int err)
{
    switch (err) {
    case ENOENT: return INI_ERR_NOT_FOUND;
    case EINVAL:
    case ENAMETOOLONG:
    case ENOTDIR:
    case EISDIR:
    case ELOOP: return INI_ERR_INVALID_PATH;
    default: return write_error_code(err);
    }
}

int write_file_line(void *data, const char *line)
{
    FILE *f = static_cast<FILE *>(data);
    errno = 0;
    std::size_t n = std::strlen(line);
    if (std::fwrite(line, 1, n, f) != n || std::fwrite("\r\n", 1, 2, f) != 2)
        return write_error_code(errno);
    return 0;
}

// The target must be writable: an existing one must open for update, a missing one be creatable.
// The program's own file is replaced by name: whatever else stands there (a link, a FIFO, a
// device) is neither opened nor followed, and gives its place to a regular file.
int examine_target(const char *path, fsreplace::Owner owner, struct stat *st, bool *exists)
{
    *exists = false;
    const int found = owner == fsreplace::Owner::program ? ::lstat(path, st) : ::stat(path, st);
    if (found == 0 && owner == fsreplace::Owner::program && !S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode))
        return 0;
    if (found == 0) {
        if (S_ISDIR(st->st_mode))
            return INI_ERR_ACCESS_DENIED;
        const int own = owner == fsreplace::Owner::program ? O_NOFOLLOW : 0;
        int fd = ::open(path, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | own);
        if (fd < 0)
            return (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY)
                       ? INI_ERR_ACCESS_DENIED
                       : INI_ERR_CANNOT_EXAMINE_PATH;
        ::close(fd);
        *exists = true;
        return 0;
    }
    if (errno != ENOENT)
        return INI_ERR_CANNOT_EXAMINE_PATH;
    int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return (errno == EACCES || errno == EPERM || errno == EROFS) ? INI_ERR_ACCESS_DENIED
                                                                      : INI_ERR_CANNOT_EXAMINE_PATH;
    ::close(fd);
    ::unlink(path);
    return 0;
}

// Writes the contents to the temporary file through write_all(FILE *) and closes it; on failure
// the file is closed too.
template <class WriteAll>
int fill_temporary(int fd, const struct stat *target, bool target_exists, WriteAll write_all)
{
    if (target_exists)
        (void)::fchmod(fd, target->st_mode & 07777);  // keep the file's permissions
    FILE *f = ::fdopen(fd, "wb");
    if (!f) {
        int code = write_error_code(errno);
        ::close(fd);
        return code;
    }
    static thread_local char buffer[16384];
    std::setvbuf(f, buffer, _IOFBF, sizeof buffer);
    int rc = write_all(f);
    if (rc == 0) {
        errno = 0;
        if (std::fflush(f) != 0 || ::fsync(::fileno(f)) != 0)
            rc = errno ? write_error_code(errno) : INI_ERR_IO;
    }
    errno = 0;
    if (std::fclose(f) != 0 && rc == 0)
        rc = errno ? write_error_code(errno) : INI_ERR_IO;
    return rc;
}

// Replaces the file at path (for the user's file, the file a link leads to) by a temporary file
// filled through write_all, in one rename; on any failure the file keeps its contents and no
// temporary stays.
template <class WriteAll>
int replace_file(const char *path, fsreplace::Owner owner, WriteAll write_all)
{
    // From here on the file system's name (the temporary beside it is named in its folder).
    std::optional<std::string> name;
    std::string target, folder, file;
    fsreplace::Temporary temporary;
    try {
        name = fsname::to_fs(path);
        if (!name)
            return INI_ERR_INVALID_PATH;
        target = fsreplace::replaced_name(*name, owner);
        folder = fsreplace::folder_of(target);
        const std::size_t slash = target.rfind('/');
        file = slash == std::string::npos ? target : target.substr(slash + 1);
        struct stat st;
        bool exists = false;
        if (int rc = examine_target(target.c_str(), owner, &st, &exists); rc < 0)
            return rc;
        fsreplace::remove_leftovers(folder, file, fsreplace::Naming::numbered);
        temporary = fsreplace::create_temporary(folder, file, fsreplace::Naming::numbered);
        if (temporary.fd < 0)
            return errno == EEXIST ? INI_ERR_NO_TEMP_NAME : INI_ERR_CANNOT_OPEN_TEMP;
        // The lock lives on in this copy while the contents are written, closed and renamed.
        int lock = ::dup(temporary.fd);
        int rc = fill_temporary(temporary.fd, &st, exists, write_all);
        if (rc == 0 && lock >= 0)
            fsreplace::unmark_temporary(lock, temporary);  // the replaced file carries no mark
        // One atomic rename: the target holds either its old or its new contents, never neither.
        if (rc == 0 && std::rename(temporary.path.c_str(), target.c_str()) != 0)
            rc = rename_error_code(errno);
        if (rc < 0) {
            fsreplace::unmark_temporary(lock, temporary);
            ::unlink(temporary.path.c_str());
        }
        if (lock >= 0)
            ::close(lock);
        // The rename itself lasts through a power cut only once the folder is on disk.
        if (rc == 0)
            if (int error = fsreplace::sync_folder(folder); error != 0)
                rc = write_error_code(error);
        return rc;
    } catch (const std::bad_alloc &) {
        if (temporary.fd >= 0)
            ::unlink(temporary.path.c_str());
        return INI_ERR_NO_MEMORY;
    }
}

int replace_with_bytes(const char *path, fsreplace::Owner owner, const char *bytes, long size)
{
    if (!path || (!bytes && size > 0) || size < 0)
        return INI_ERR_NULL_ARGUMENT;
    return replace_file(path, owner, [bytes, size](FILE *f) {
        errno = 0;
        return std::fwrite(bytes, 1, static_cast<std::size_t>(size), f) == static_cast<std::size_t>(size)
                   ? 0
                   : write_error_code(errno);
    });
}

// Opens a regular file for Ini_FileEndsWhole or Ini_FileLinesFit and closes it after examine(file, size).
template <class Examine>
int examine_file(const char *path, Examine examine)
{
    if (!path)
        return INI_ERR_NULL_ARGUMENT;
    off_t size = 0;
    FILE *f = fsname::fopen_regular(path, &size);
    if (!f)
        return INI_ERR_CANNOT_OPEN_FOR_READING;
    const int rc = examine(f, size);
    std::fclose(f);
    return rc;
}

}  // namespace

extern "C" {

int Ini_WriteGeneric(IniText store, Ini_WriteLineFunc write_line, void *data)
{
    if (!store || !write_line)
        return INI_ERR_NULL_ARGUMENT;
    try {
        Writer w{store, write_line, data, {}};
        return w.run();
    } catch (const std::bad_alloc &) {
        return INI_ERR_NO_MEMORY;
    }
}

int Ini_ReadGeneric(IniText store, Ini_ReadLineFunc read_line, void *data)
{
    if (!store || !read_line)
        return INI_ERR_NULL_ARGUMENT;
    Reader r{store, {}, nullptr, {}};
    std::size_t first_new = store->sections.size();
    int rc = 0;
    try {
        char line[INI_MAX_LINE_LENGTH + 1];
        for (;;) {
            int end = 0, number = 0;
            line[0] = '\0';
            rc = read_line(data, line, &end, &number);
            if (rc < 0 || end)
                break;
            line[INI_MAX_LINE_LENGTH] = '\0';
            r.line(std::string_view(line, strnlen(line, INI_MAX_LINE_LENGTH)), number);
        }
    } catch (const std::bad_alloc &) {
        rc = INI_ERR_NO_MEMORY;
    }
    try {
        r.finish(first_new);
    } catch (const std::bad_alloc &) {
        rc = INI_ERR_NO_MEMORY;
    }
    return rc < 0 ? rc : 0;
}

int Ini_ReadFromFile(IniText store, const char *path) { return Ini_ReadFromFileUpTo(store, path, -1); }

int Ini_ReadFromFileUpTo(IniText store, const char *path, long long max_bytes)
{
    if (!store || !path)
        return INI_ERR_NULL_ARGUMENT;
    // Regular files only: a FIFO or a device named here would never end.
    off_t size = 0;
    FILE *f = fsname::fopen_regular(path, &size);
    if (!f)
        return INI_ERR_CANNOT_OPEN_FOR_READING;
    if (max_bytes >= 0 && size > max_bytes) {
        std::fclose(f);
        return INI_ERR_TOO_LARGE;
    }
    BoundedFile source{f, max_bytes};
    FileLines lines{LineFile_New(read_bounded, &source)};
    if (!lines.lf) {
        std::fclose(f);
        return INI_ERR_NO_MEMORY;
    }
    int rc = Ini_ReadGeneric(store, read_file_line, &lines);
    LineFile_Dispose(lines.lf);
    std::fclose(f);
    return source.grew ? INI_ERR_TOO_LARGE : rc;
}

int Ini_FileEndsWhole(const char *path)
{
    // Three line-end bytes always hold an empty line; two only when they do not pair as CR LF.
    char tail[3];
    long want = 0;
    const int rc = examine_file(path, [&](FILE *f, off_t size) {
        want = size < 3 ? static_cast<long>(size) : 3;
        return std::fseek(f, -want, SEEK_END) == 0 &&
                       std::fread(tail, 1, static_cast<std::size_t>(want), f) == static_cast<std::size_t>(want)
                   ? 0
                   : INI_ERR_READ;
    });
    if (rc < 0)
        return rc;
    if (want == 0)
        return 1;
    int run = 0;
    while (run < want && (tail[want - 1 - run] == '\r' || tail[want - 1 - run] == '\n'))
        ++run;
    return run == 3 || (run == 2 && tail[want - 1] == tail[want - 2]) ? 1 : 0;
}

int Ini_FileLinesFit(const char *path)
{
    return examine_file(path, [](FILE *f, off_t) {
        // Lines end where the line reader ends them: at CR, LF or NUL.
        char buffer[65536];
        long line = 0;
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            for (std::size_t i = 0; i < n; ++i) {
                const char c = buffer[i];
                if (c == '\r' || c == '\n' || c == '\0')
                    line = 0;
                else if (++line > INI_MAX_LINE_LENGTH)
                    return 0;
            }
        return std::ferror(f) != 0 ? INI_ERR_READ : 1;
    });
}

int Ini_WriteToFile(IniText store, const char *path)
{
    if (!store)
        return INI_ERR_NULL_ARGUMENT;
    if (!path) {
        int rc = Ini_WriteGeneric(store, write_file_line, stdout);
        return rc < 0 ? rc : (std::fflush(stdout) == 0 ? 0 : INI_ERR_IO);
    }
    return replace_file(path, fsreplace::Owner::user,
                        [store](FILE *f) { return Ini_WriteGeneric(store, write_file_line, f); });
}

int Ini_WriteToOwnFile(IniText store, const char *path)
{
    if (!store || !path)
        return INI_ERR_NULL_ARGUMENT;
    return replace_file(path, fsreplace::Owner::program,
                        [store](FILE *f) { return Ini_WriteGeneric(store, write_file_line, f); });
}

int Ini_ReplaceFile(const char *path, const char *bytes, long size)
{
    return replace_with_bytes(path, fsreplace::Owner::user, bytes, size);
}

int Ini_ReplaceOwnFile(const char *path, const char *bytes, long size)
{
    return replace_with_bytes(path, fsreplace::Owner::program, bytes, size);
}

}  // extern "C"

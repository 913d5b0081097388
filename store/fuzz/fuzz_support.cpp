#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime.h"

namespace fuzz {
namespace {

struct Memory {
    const uint8_t *data;
    size_t left;
};

int read_memory(void *source, char *buffer, int size)
{
    auto *m = static_cast<Memory *>(source);
    size_t n = m->left < static_cast<size_t>(size) ? m->left : static_cast<size_t>(size);
    std::memcpy(buffer, m->data, n);
    m->data += n;
    m->left -= n;
    return static_cast<int>(n);
}

int read_line(void *lines, char *line, int *end_of_input, int *line_number)
{
    LineFile lf = static_cast<LineFile>(lines);
    int rc = LineFile_Read(lf, line, INI_MAX_LINE_LENGTH + 1, end_of_input);
    *line_number = LineFile_NumLinesRead(lf);
    return rc;
}

int collect(void *data, const char *line)
{
    static_cast<std::string *>(data)->append(line).append("\r\n");
    return 0;
}

}  // namespace

int read_in_memory(IniText store, const uint8_t *data, size_t size)
{
    Memory memory{data, size};
    LineFile lf = LineFile_New(read_memory, &memory);
    check(lf != nullptr, "no line reader");
    int rc = Ini_ReadGeneric(store, read_line, lf);
    LineFile_Dispose(lf);
    return rc;
}

std::string scratch_file(const std::string &name, const uint8_t *data, size_t size)
{
    // In memory where the machine has it: on a disk file system each rewrite of a file costs a
    // flush (and the upgrader's save an fsync), which held the file targets to a few hundred
    // inputs per second.
    static const std::string folder = [] {
        const char *tmpdir = std::getenv("TMPDIR");
        struct stat shm;
        std::string base = tmpdir && *tmpdir                                      ? tmpdir
                           : ::stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) ? "/dev/shm"
                                                                                   : "/tmp";
        std::string made = base + "/brivale-fuzz-XXXXXX";
        check(mkdtemp(made.data()) != nullptr, "no scratch folder");
        static std::string removed;
        removed = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return made;
    }();
    const std::string path = folder + "/" + name;
    // Plain system calls: a stream would allocate and fill its buffer for every input.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0, "scratch file not made");
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        check(n > 0, "scratch file not written");
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return path;
}

std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string written(IniText store)
{
    std::string out;
    if (Ini_WriteGeneric(store, collect, &out) != 0)
        out = "<refused>";
    return out;
}

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz

// No desktop while fuzzing: every message box is answered OK, as a user would close it.
int MessageBoxA(void *, const char *, const char *, unsigned) { return IDOK; }

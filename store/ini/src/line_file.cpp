// Line reader over a raw byte source, read in blocks of 2,048 bytes.
#include "gbk.h"
#include "ini.h"

#include <cstdio>
#include <cstring>
#include <new>

struct LineFileStruct {
    LineFile_ReadFunc read = nullptr;
    void *data = nullptr;
    char block[2048];
    int length = 0;
    int position = 0;
    bool at_end = false;
    // The byte after a line end is skipped when it is a different line-end byte. The start of the
    // input counts as if a NUL had ended a line, so a leading CR or LF is skipped too.
    bool may_skip = true;
    char last_end = '\0';
    long offset = 0;
    long offset_of_last_line = 0;
    int lines = 0;
    int extra_end_chars = 0;
    int chars_in_empty_lines = 0;
};

namespace {

bool is_line_end(char c) { return c == '\r' || c == '\n' || c == '\0'; }

// 1 with the next byte in c, 0 at the end of input, or INI_ERR_READ.
int next_byte(LineFileStruct *lf, char &c)
{
    if (lf->position == lf->length) {
        if (lf->at_end)
            return 0;
        int n = lf->read(lf->data, lf->block, sizeof lf->block);
        if (n < 0)
            return INI_ERR_READ;
        if (n == 0) {
            lf->at_end = true;
            return 0;
        }
        lf->length = n;
        lf->position = 0;
    }
    c = lf->block[lf->position++];
    ++lf->offset;
    return 1;
}

// Reads one line, keeping at most size - 1 bytes; *total receives the whole length.
int read_line(LineFileStruct *lf, char *line, int size, int *end_of_input, long *total)
{
    *end_of_input = 0;
    *total = 0;
    bool started = false;
    int kept = 0;
    for (;;) {
        char c;
        int r = next_byte(lf, c);
        if (r < 0)
            return r;
        if (r == 0) {
            if (!started) {
                *end_of_input = 1;
                if (size > 0)
                    line[0] = '\0';
                return 0;
            }
            break;
        }
        if (lf->may_skip) {
            lf->may_skip = false;
            if (is_line_end(c) && c != lf->last_end) {
                ++lf->extra_end_chars;
                continue;
            }
        }
        if (!started) {
            started = true;
            lf->offset_of_last_line = lf->offset - 1;
        }
        if (is_line_end(c)) {
            lf->last_end = c;
            lf->may_skip = true;
            break;
        }
        // Take the rest of the run up to the next line end straight from the block.
        const char *run = lf->block + lf->position - 1;
        const char *block_end = lf->block + lf->length;
        const char *stop = run + 1;
        while (stop < block_end && !is_line_end(*stop))
            ++stop;
        long length = stop - run;
        lf->position += static_cast<int>(length - 1);
        lf->offset += length - 1;
        *total += length;
        long room = size - 1 - kept;
        long take = length < room ? length : (room > 0 ? room : 0);
        std::memcpy(line + kept, run, static_cast<std::size_t>(take));
        kept += static_cast<int>(take);
    }
    if (size > 0)
        line[kept] = '\0';
    ++lf->lines;
    return 0;
}

}  // namespace

extern "C" {

int LineFile_ReadFromFile(void *file, char *buffer, int size)
{
    FILE *f = static_cast<FILE *>(file);
    std::size_t n = std::fread(buffer, 1, static_cast<std::size_t>(size), f);
    if (n == 0 && std::ferror(f))
        return -1;
    return static_cast<int>(n);
}

LineFile LineFile_New(LineFile_ReadFunc read, void *data)
{
    LineFileStruct *lf = new (std::nothrow) LineFileStruct;
    if (lf) {
        lf->read = read ? read : LineFile_ReadFromFile;
        lf->data = data;
    }
    return lf;
}

void LineFile_Dispose(LineFile lf) { delete lf; }

int LineFile_Read(LineFile lf, char *line, int size, int *end_of_input)
{
    if (!lf || !line || !end_of_input)
        return INI_ERR_NULL_ARGUMENT;
    long total;
    return read_line(lf, line, size, end_of_input, &total);
}

int LineFile_ReadNonEmpty(LineFile lf, char *line, int size, int *end_of_input)
{
    if (!lf || !line || !end_of_input)
        return INI_ERR_NULL_ARGUMENT;
    for (;;) {
        long total;
        int rc = read_line(lf, line, size, end_of_input, &total);
        if (rc < 0 || *end_of_input)
            return rc;
        bool blank = true;
        for (const char *p = line; *p; ++p)
            blank = blank && brivale::gbk::is_blank(static_cast<unsigned char>(*p));
        if (!blank || total >= size)
            return 0;
        lf->chars_in_empty_lines += static_cast<int>(total);
    }
}

int LineFile_NumLinesRead(LineFile lf) { return lf ? lf->lines : INI_ERR_NULL_ARGUMENT; }

long LineFile_OffsetOfLastLine(LineFile lf) { return lf ? lf->offset_of_last_line : long{INI_ERR_NULL_ARGUMENT}; }

int LineFile_NumExtraLineTermChars(LineFile lf) { return lf ? lf->extra_end_chars : INI_ERR_NULL_ARGUMENT; }

int LineFile_NumCharsInEmptyLines(LineFile lf) { return lf ? lf->chars_in_empty_lines : INI_ERR_NULL_ARGUMENT; }

}  // extern "C"

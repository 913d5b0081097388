// Stand-in for the outside reader library: reads one item of a project or library file of the
// older format (INI text without the version mark, read by the store's older release, so comment
// lines are skipped). Names are looked up exactly as given, that is as the file holds them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum {
    ZELKOR_READ_FOUND = 1,
    ZELKOR_READ_MISSING = 0,          // no such section or item
    ZELKOR_READ_CANNOT_OPEN = -1,     // the file cannot be read
    ZELKOR_READ_TRUNCATED = -2,       // the value does not fit the buffer; the buffer holds its start
    ZELKOR_READ_BAD_ARGUMENT = -3,
};

// The four leading integers are reserved and not used. *flag is 0 before the first call for a
// file: the file is then read afresh (the library keeps the last file read, and reads it again
// when another path comes or the file changed), and the flag is set to 1. The buffer is cleared
// first and receives the item's value in stored form (un-escaped, still shifted), at most
// size - 1 bytes, never cutting a double-byte character.
int Zelkor_read_file(int reserved0, int reserved1, int reserved2, int reserved3, const char *path,
                     const char *section, const char *item, unsigned char *flag, char *buffer, int size);

#ifdef __cplusplus
}
#endif

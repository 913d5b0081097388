/* INI store: an ordered list of named sections, each an ordered list of named string items, with
 * the reader and writer of its text format. Flat functions over an opaque handle.
 *
 * Results: 0 or a positive count/flag on success, a negative code below otherwise. Text is GBK:
 * escaping, splitting of long values, trimming, name comparison and bounded copies never cut a
 * double-byte character. There is no registry on this platform, so the registry pair is absent. */
#ifndef BRIVALE_INI_H
#define BRIVALE_INI_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct IniStruct *IniText;
typedef struct LineFileStruct *LineFile;

/* Error codes. */
enum {
    INI_ERR_NO_MEMORY = -12,
    INI_ERR_REGISTRY = -21,
    INI_ERR_NULL_ARGUMENT = -65,
    INI_ERR_CANNOT_EXAMINE_PATH = -91,
    INI_ERR_IO = -93,
    INI_ERR_NOT_FOUND = -94,
    INI_ERR_ACCESS_DENIED = -95,
    INI_ERR_DISK_FULL = -97,
    INI_ERR_INVALID_PATH = -100,
    INI_ERR_CANNOT_OPEN_FOR_READING = -5001,
    INI_ERR_READ = -5002,
    INI_ERR_NO_TEMP_NAME = -5003,
    INI_ERR_CANNOT_OPEN_TEMP = -5004,
    INI_ERR_TOO_LARGE = -5005,
    INI_ERR_NOT_AN_INT = -5021,
    INI_ERR_NOT_AN_UINT = -5022,
    INI_ERR_NOT_A_DOUBLE = -5023,
    INI_ERR_NOT_A_BOOLEAN = -5024
};

/* The reader keeps at most this many bytes of a line; formatted lines longer than this are refused
 * by the writer (INI_ERR_IO) because they could not be read back whole. */
#define INI_MAX_LINE_LENGTH 255
/* Long values are written in pieces of this many bytes. */
#define INI_VALUE_PIECE_LENGTH 80

/* Line functions of the generic reader and writer.
 * The write function gets one line without its end and writes it followed by CR LF; 0 or a code.
 * The read function fills line (INI_MAX_LINE_LENGTH bytes plus terminator) with the next line and
 * its number (from 1), or sets *end_of_input to 1 when there is none; 0 or a code. */
typedef int (*Ini_WriteLineFunc)(void *data, const char *line);
typedef int (*Ini_ReadLineFunc)(void *data, char *line, int *end_of_input, int *line_number);
/* Asked for every section header while a file is read; 0 refuses the section and its items. */
typedef int (*Ini_SectionFilterFunc)(IniText store, const char *section, void *data);
/* Raw byte source of a LineFile: fills up to size bytes, returns the count, 0 at the end, <0 on error. */
typedef int (*LineFile_ReadFunc)(void *data, char *buffer, int size);

/* Creation and disposal. */
IniText Ini_New(int sorting);
/* The older release carried by the project-file upgrader: identical lines, but comment lines are
 * ignored on reading, so such a store holds no comments and writes none. */
IniText Ini_NewOlderRelease(int sorting);
void Ini_Dispose(IniText store);

/* Files and line functions. A null path writes to standard output. Only regular files are read:
 * any other (a FIFO, a device, a folder) cannot be opened for reading. */
int Ini_ReadFromFile(IniText store, const char *path);
/* The same for a file of at most max_bytes bytes: a larger one is refused before anything is read,
 * and one that grows past it while it is read is refused too (INI_ERR_TOO_LARGE; what was read
 * stays in the store). A negative bound reads any size. */
int Ini_ReadFromFileUpTo(IniText store, const char *path, long long max_bytes);
int Ini_WriteToFile(IniText store, const char *path);
/* The same for a file of the program's own (settings, clipboard, index): the name itself is
 * replaced, so a link standing there becomes a regular file and what it led to is never written. */
int Ini_WriteToOwnFile(IniText store, const char *path);
int Ini_ReadGeneric(IniText store, Ini_ReadLineFunc read_line, void *data);
int Ini_WriteGeneric(IniText store, Ini_WriteLineFunc write_line, void *data);
/* Replaces the file at path by the given bytes the way Ini_WriteToFile replaces a file (through a
 * link, keeping its permissions, temporary "ini$$n.TMP" beside it and one rename); 0 or a code.
 * Temporaries that saves of the same file left when they were cut off are removed first; with all
 * 1,000 names taken by other files the result is INI_ERR_NO_TEMP_NAME. */
int Ini_ReplaceFile(const char *path, const char *bytes, long size);
/* The same for a file of the program's own, replaced by name as Ini_WriteToOwnFile does. */
int Ini_ReplaceOwnFile(const char *path, const char *bytes, long size);
/* 1 when the file ends as the writer ends every file: empty, or with the blank line that closes its
 * last section (CR and LF only). 0 for a file cut short; INI_ERR_CANNOT_OPEN_FOR_READING or
 * INI_ERR_READ when it cannot be read. */
int Ini_FileEndsWhole(const char *path);
/* 1 when no line of the file (lines end at CR, LF or NUL, as the line reader ends them) is longer
 * than INI_MAX_LINE_LENGTH bytes, so reading it keeps every line whole; 0 when one is longer;
 * INI_ERR_CANNOT_OPEN_FOR_READING or INI_ERR_READ when it cannot be read. */
int Ini_FileLinesFit(const char *path);

/* Puts. */
int Ini_PutString(IniText store, const char *section, const char *item, const char *text);
int Ini_PutRawString(IniText store, const char *section, const char *item, const char *text);
int Ini_PutInt(IniText store, const char *section, const char *item, int value);
int Ini_PutUInt(IniText store, const char *section, const char *item, unsigned int value);
int Ini_PutDouble(IniText store, const char *section, const char *item, double value);
int Ini_PutBoolean(IniText store, const char *section, const char *item, int value);
int Ini_PutData(IniText store, const char *section, const char *item, const void *data, long size);

/* Gets: 1 found, 0 missing, negative on error. */
int Ini_GetStringIntoBuffer(IniText store, const char *section, const char *item, char *buffer, int size);
int Ini_GetRawStringIntoBuffer(IniText store, const char *section, const char *item, char *buffer, int size);
/* The pointer stays valid until the next decoding read of this store. */
int Ini_GetPointerToString(IniText store, const char *section, const char *item, char **text);
/* The pointer stays valid until the item is changed or removed. */
int Ini_GetPointerToRawString(IniText store, const char *section, const char *item, char **text);
/* *copy is a malloc'ed text the caller frees, or null when not found. */
int Ini_GetStringCopy(IniText store, const char *section, const char *item, char **copy);
int Ini_GetRawStringCopy(IniText store, const char *section, const char *item, char **copy);
int Ini_GetInt(IniText store, const char *section, const char *item, int *value);
int Ini_GetUInt(IniText store, const char *section, const char *item, unsigned int *value);
int Ini_GetInt64(IniText store, const char *section, const char *item, long long *value);
int Ini_GetUInt64(IniText store, const char *section, const char *item, unsigned long long *value);
int Ini_GetDouble(IniText store, const char *section, const char *item, double *value);
int Ini_GetBoolean(IniText store, const char *section, const char *item, int *value);
/* *data is malloc'ed (the caller frees it), *size its length. */
int Ini_GetData(IniText store, const char *section, const char *item, void **data, long *size);

/* Sections and items. */
int Ini_NumberOfSections(IniText store);
int Ini_NthSectionName(IniText store, int n, char **name);
int Ini_NumberOfItems(IniText store, const char *section);
int Ini_NthItemName(IniText store, const char *section, int n, char **name);
int Ini_SectionExists(IniText store, const char *section);
int Ini_ItemExists(IniText store, const char *section, const char *item);
int Ini_ItemOrMultiLineItemExists(IniText store, const char *section, const char *item);
int Ini_RemoveSection(IniText store, const char *section);
int Ini_RemoveItem(IniText store, const char *section, const char *item);
int Ini_LineOfLastAccess(IniText store);

/* Order, tokens and copies. */
int Ini_Sort(IniText store);
int Ini_DisableSorting(IniText store);
int Ini_SortInternally(IniText store);
int Ini_DisableInternalSorting(IniText store);
/* Zero characters and null or empty texts keep the present token; texts keep at most 7 bytes. */
int Ini_SetTokens(IniText store, char section_start, char section_end, const char *separator,
                  const char *comment_marker);
int Ini_SetSectionFilter(IniText store, Ini_SectionFilterFunc filter, void *data);
int Ini_SetDuplicateChecking(IniText store, int on);
/* Moves sections in one step, with the result of this loop over i = 0 .. count - 1:
 *     remove section to[i]; copy every item of section from[i], in order, through
 *     Ini_GetStringIntoBuffer (buffer_size bytes) and Ini_PutString into section to[i];
 *     unless keep_sources, remove section from[i]
 * where every source is read as it was before the call (so a source may be the target of an
 * earlier pair only when the loop would read it first). A source without items leaves its target
 * absent. The work grows with the sections moved, not with their number times the store's size.
 * 0, INI_ERR_NULL_ARGUMENT, or INI_ERR_NO_MEMORY with the store unchanged. A run over a name that
 * the store holds as two sections (a file naming one twice) is done by the loop itself, call by
 * call; memory running out there may leave it part done. */
int Ini_MoveSectionsAsStrings(IniText store, const char *const *from, const char *const *to, int count,
                              int keep_sources, int buffer_size);
/* The same, unless a source holds a value that Ini_SectionValuesShorterThan finds limit bytes long
 * or longer: then 1, and nothing has changed. */
int Ini_MoveSectionsAsStringsIfShorter(IniText store, const char *const *from, const char *const *to, int count,
                                       int keep_sources, int buffer_size, int limit);
/* 1 when every value of the section that Ini_GetPointerToString gives (so the first item of each
 * name, up to its first NUL) is shorter than limit bytes, or there is no such section; else 0. */
int Ini_SectionValuesShorterThan(IniText store, const char *section, int limit);
int Ini_CopySection(IniText source, const char *section, IniText target, int overwrite);
int Ini_CopySectionEx(IniText source, const char *source_section, IniText target,
                      const char *target_section, int overwrite);

/* Line reader: lines end at CR, LF or NUL; CR LF and LF CR count once. */
LineFile LineFile_New(LineFile_ReadFunc read, void *data);
void LineFile_Dispose(LineFile lf);
/* Fills line (at most size - 1 bytes, the rest of a longer line is dropped); 0 or a read code. */
int LineFile_Read(LineFile lf, char *line, int size, int *end_of_input);
int LineFile_ReadNonEmpty(LineFile lf, char *line, int size, int *end_of_input);
/* The default raw source: data is a FILE *. */
int LineFile_ReadFromFile(void *file, char *buffer, int size);
int LineFile_NumLinesRead(LineFile lf);
long LineFile_OffsetOfLastLine(LineFile lf);
int LineFile_NumExtraLineTermChars(LineFile lf);
int LineFile_NumCharsInEmptyLines(LineFile lf);

#ifdef __cplusplus
}
#endif

#endif

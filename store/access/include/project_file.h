/* The project store and the format functions of project files: version mark, block count and the
 * two name counters. All of them work on stores in memory; none writes a file. */
#ifndef BRIVALE_PROJECT_FILE_H
#define BRIVALE_PROJECT_FILE_H

#include "ini_access.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The store of the open project; null while none exists. */
extern IniText project_store;

int Zelkor_SetFileSystemVersion(IniText store);
/* The version mark; 0 (after the old-file message) when it is missing, not a number, or 0. */
int Zelkor_FileSystemVersion(IniText store);
int zelkor_return_all_ctrl_numbers(const char *path);
int zelkor_return_all_ctrl_numbers_FileHandle(IniText store, const char *path);
void zelkor_detect_control_numbers_in_file(void);
int zelkor_variety_define_com_cn(void);
int zelkor_variety_define_for(void);
/* The numbers the two calls above would return next, without taking them. */
int zelkor_variety_next_com_cn(void);
int zelkor_variety_next_for(void);

/* Counts read from this system's files (blocks of a project, library, sub-program or clipboard,
 * rows of the pairing table) hold at most five digits. */
#define ZELKOR_MAX_COUNT 99999
/* A program holds at most this many blocks. */
#define ZELKOR_MAX_BLOCKS ZELKOR_MAX_COUNT

/* Block k (from 0) of a program lives in section ZELKOR_FIRST_BLOCK_SECTION + k * step; its button
 * on the program panel sits one step higher, so the first button's top is 130 - 80. */
#define ZELKOR_FIRST_BLOCK_SECTION 130
#define ZELKOR_BLOCK_SECTION_STEP 80
#define ZELKOR_FIRST_BLOCK_TOP (ZELKOR_FIRST_BLOCK_SECTION - ZELKOR_BLOCK_SECTION_STEP)
#define ZELKOR_FIRST_BLOCK_LEFT 250

/* The section of block k (from 0). */
static inline int zelkor_block_section(int position)
{
    return ZELKOR_FIRST_BLOCK_SECTION + ZELKOR_BLOCK_SECTION_STEP * position;
}

/* The message for a file that is damaged or not one of this system's files, naming the file
 * (GBK path as the user knows it). */
void zelkor_report_corrupt_file(const char *path);

/* Reads a project, sub-program or library file into the store (Ini_ReadFromFileUpTo): a file
 * larger than zelkor_largest_file_size below is no file of this format and is not read
 * (INI_ERR_TOO_LARGE: the caller reports it as a damaged file). */
int zelkor_read_format_file(IniText store, const char *path);

/* 1 when a project store holds every block its count names (a file cut short, or none of ours,
 * does not): a count of 1 to 5 digits with each counted section holding a type number item, or no
 * count and no block section; else 0. Work stays within the count's bound or the store's sections. */
int zelkor_project_blocks_complete(IniText store);

/* The two ways numbers are read back from stores. Strict: a whole decimal int, blanks around it
 * allowed; 1 and *value set, or 0 with *value untouched. */
int zelkor_strict_decimal(const char *text, int *value);
/* Digit arithmetic on a text of 1 to 5 characters (not checked to be digits); other lengths give
 * other_length. */
int zelkor_digit_value(const char *text, int other_length);

#ifdef __cplusplus
}

/* The largest file this format holds: ZELKOR_MAX_COUNT blocks and the project's own sections, each
 * item at its value limit, written as the INI writer writes it. */
namespace zelkor_format_size {

/* Bytes one item takes at most in the file: every byte of the value escaped as "\xNN" (the
 * shifted blank is a control byte), cut into pieces of at least 79 bytes (80 but before a lead
 * byte), each on a line of its own: name, " Line" and its number of at least four digits, " = ",
 * two quotes, CR LF. */
constexpr long long item(long long name, long long value)
{
    const long long text = 4 * value;
    if (text <= 80) return name + 3 + 2 + text + 2;
    const long long pieces = (text + 78) / 79;
    long long digits = 4;
    for (long long p = pieces; p > 9999; p /= 10) ++digits;
    return text + pieces * (name + 5 + digits + 3 + 2 + 2);
}

/* A section's header line and closing blank line. */
constexpr long long section(long long name) { return 1 + name + 1 + 2 + 2; }

inline constexpr long long longest_item_name = 35;      /* "zelkor_user_input_programme_textbox" */
inline constexpr long long longest_section_name = 27;   /* "zelkor_ctrl_numbers_section" */
inline constexpr long long value_limit = 99999;         /* what the access layer moves */
inline constexpr long long short_value_limit = 199;     /* type, names, id, type number, counters */
inline constexpr long long argument_limit = 9999;       /* a library block's call argument */
inline constexpr long long library_arguments = 255;

/* A block section: five short items, "zelkor_parameter_1" to "_6", a library block's further
 * arguments (its fourth onwards is "zelkor_parameter_7"), the comment and the user's extra text. */
constexpr long long block()
{
    return section(longest_section_name) + 5 * item(longest_item_name, short_value_limit) +
           8 * item(longest_item_name, value_limit) +
           (3 + library_arguments - 6) * item(longest_item_name, argument_limit);
}

/* Count, version mark, counters (short), system initialisation and explanation (long). */
constexpr long long own_sections()
{
    return 5 * section(longest_section_name) + 4 * item(longest_item_name, short_value_limit) +
           3 * item(longest_item_name, value_limit);
}

}  // namespace zelkor_format_size

/* A project, sub-program, paste source or library larger than this is no file of the format. */
inline constexpr long long zelkor_largest_file_size =
    ZELKOR_MAX_COUNT * zelkor_format_size::block() + zelkor_format_size::own_sections();
#endif

#endif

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
#endif

#endif

/* The byte-shift access layer: the main program's only road to the items of its INI stores.
 * Names are shifted on writing and reading, values on writing, and shifted back when read, so the
 * files hold no readable name or value while keeping the INI line structure.
 *
 * Limits: names of ZELKOR_NAME_SIZE bytes or more, values of ZELKOR_VALUE_SIZE bytes or more, and
 * texts holding a byte that the shift would turn into 0 are refused (ZELKOR_REFUSED, or *found set
 * to it) and change nothing; they are never cut into another name or a shorter value. */
#ifndef BRIVALE_INI_ACCESS_H
#define BRIVALE_INI_ACCESS_H

#include "ini.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZELKOR_NAME_SIZE 1000
#define ZELKOR_VALUE_SIZE 100000
#define ZELKOR_REFUSED (-1)

/* Shift bytes, the same in every program that reads the main program's files. */
extern const unsigned char ini_shift_0;          /* passed along, not used */
extern const unsigned char ini_shift_1;          /* names, and values on writing */
extern const unsigned char ini_shift_2;          /* passed along, not used */
extern const unsigned char ini_shift_3;          /* values on reading; equals ini_shift_1 */
extern const unsigned char password_shift_write; /* the library password entry only */
extern const unsigned char password_shift_read;

/* The shared found flag most readers use, and the status the write operation is given. */
extern int ini_found_flag;
extern int ini_write_status;

/* Puts one item; 0, a store code, or ZELKOR_REFUSED. The path and status are not used. */
int Zelkor_key_Ini(IniText store, int shift0, int shift1, const char *path, int *status,
                   const char *section, const char *item, const char *value);
/* 1 when Zelkor_key_Ini takes these texts, 0 when it refuses them (the store's own failures aside):
 * lets a caller check every item before it writes the first. */
int Zelkor_key_fits_Ini(int shift1, const char *section, const char *item, const char *value);
/* Reads one item into buffer (at most size - 1 bytes); *found: 1, 0, a store code or ZELKOR_REFUSED. */
void Zelkor_read_file_Ini(IniText store, int shift0, int shift1, int shift2, int shift3, const char *path,
                          const char *section, const char *item, int *found, char *buffer, int size);
/* Removes a section; 1 when it existed, 0 when not, ZELKOR_REFUSED. */
int Zelkor_delete_section_Ini(IniText store, int shift0, int shift1, const char *path, const char *section,
                              const char *item);
/* Shifts both section names in place, then copies every item of the source section of the file at
 * path, as stored, into the target section of the project store. */
void Zelkor_copy_ctrls_Ini(int shift0, int shift1, const char *path, int unused, char *source_section,
                           char *target_section);
/* Moves the sections from .. to (decimal numbers, step apart) one step: mode "\1" towards higher
 * numbers (the first one stays as it was), any other mode towards lower numbers (the one below
 * from is replaced, the last one removed). 0, or ZELKOR_REFUSED when nothing was moved. */
int Zelkor_rename_node_Ini(IniText store, int shift0, int shift1, const char *path, const char *from,
                           const char *to, const char *mode, int step);
/* Moves the sections first, first + step, .. last (decimal numbers) by offset in one step, as
 * Zelkor_rename_node_Ini with mode "\1" moves each of them alone (step offset), the last first:
 * each target is emptied and takes the section's items, the section itself stays. Nothing moves
 * unless every value fits; 0, or ZELKOR_REFUSED when nothing was moved. */
int Zelkor_move_sections_Ini(IniText store, int shift1, int first, int last, int step, int offset);

#ifdef __cplusplus
}
#endif

#endif

/* Stand-in for the outside library lister: writes the library index from the library files found
 * below the userlib folder. */
#ifndef ZELKOR_VLXLIB_H
#define ZELKOR_VLXLIB_H

#ifdef __cplusplus
extern "C" {
#endif

/* Both paths are GBK and may use "\" or "/"; the folder may end with a separator. The index is
 * written afresh (libraries removed since the last call drop out), one entry per library file,
 * names and values shifted with shift1; shift0 is passed along and not used. A missing folder
 * gives an empty index. 0, or -1 when the index could not be written. */
__attribute__((visibility("default"))) int Zelkor_list_directory(int shift0, int shift1, const char *userlib_folder,
                                                                 const char *index_path);

#ifdef __cplusplus
}
#endif

#endif

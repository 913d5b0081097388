#ifndef PATHSPLIT_H
#define PATHSPLIT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Splits a file path into the folder above the file's folder, the file's folder and the file name.
   Both "\" and "/" separate components. Each output is bounded by its size (len, len2, len3). */
__attribute__((visibility("default"))) void Pathsplit(const char *zelkor_input_path, char *zelkor_directory_name_1, char *zelkor_directory_name_2,
               char *zelkor_file_name, long len, long len2, long len3);

#ifdef __cplusplus
}
#endif

#endif

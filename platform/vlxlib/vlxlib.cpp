#include "vlxlib.h"

#include "library/files/library_file.h"

int Zelkor_list_directory(int shift0, int shift1, const char *userlib_folder, const char *index_path)
{
    if (!userlib_folder || !index_path)
        return -1;
    const auto entries = library::find_library_files(userlib_folder);
    return library::write_index(index_path, entries, shift1) ? 0 : -1;
}

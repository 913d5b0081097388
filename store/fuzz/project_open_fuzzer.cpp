// Any bytes as a project file meet the checks of opening: the version mark and whether the file
// holds every block it counts. A file passed as complete holds each counted block's type.
#include "fuzz_support.h"
#include "ini_access.h"
#include "project_file.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniText store = Ini_New(1);
    fuzz::read_in_memory(store, data, size);
    Zelkor_FileSystemVersion(store);
    if (zelkor_project_blocks_complete(store)) {
        const int count = zelkor_return_all_ctrl_numbers_FileHandle(store, "");
        fuzz::check(count <= ZELKOR_MAX_COUNT, "a complete project counts more blocks than the format holds");
        char text[200];
        int found = 0;
        for (int i = 0; i < count; ++i) {
            Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "",
                                 std::to_string(zelkor_block_section(i)).c_str(), "zelkor_control_NO", &found, text, sizeof text);
            fuzz::check(found == 1, "a complete project lacks a counted block");
        }
    }
    Ini_Dispose(store);
    return 0;
}

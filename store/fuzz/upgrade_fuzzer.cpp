// Any bytes as a file to upgrade: the upgrader either leaves the file byte for byte as it was, or
// writes one that carries the version mark and reads back.
#include "fuzz_support.h"
#include "ini_access.h"
#include "upgrade.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzz::scratch_file("old.vlx", data, size);
    const fileupgrade::Outcome outcome = fileupgrade::upgrade_file(path.c_str());
    const std::string after = fuzz::file_bytes(path);
    if (outcome != fileupgrade::Outcome::Upgraded) {
        fuzz::check(after == std::string(reinterpret_cast<const char *>(data), size), "a refused file was changed");
        return 0;
    }
    IniText store = Ini_New(1);
    fuzz::check(Ini_ReadFromFile(store, path.c_str()) == 0, "an upgraded file does not read");
    char text[16] = "";
    int found = 0;
    Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "Zelkor_FileSystemVerion",
                         "FileSystemVerion", &found, text, sizeof text);
    fuzz::check(found == 1 && std::strcmp(text, "1") == 0, "an upgraded file has no version mark");
    Ini_Dispose(store);
    return 0;
}

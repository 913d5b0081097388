// Any bytes read as a file must neither crash nor hang the reader; what it reads is looked up,
// written and read once more.
#include "ini.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

int collect(void *data, const char *line)
{
    static_cast<std::string *>(data)->append(line).append("\r\n");
    return 0;
}

std::string written(IniText store)
{
    std::string out;
    if (Ini_WriteGeneric(store, collect, &out) != 0)
        out = "<refused>";
    return out;
}

// Reads the bytes through a real file, so the file reader and its line splitting are exercised.
IniText read_bytes(const uint8_t *data, size_t size, bool older)
{
    static const std::string path = "/tmp/ini-fuzz-" + std::to_string(getpid()) + ".ini";
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    IniText store = older ? Ini_NewOlderRelease(1) : Ini_New(1);
    Ini_ReadFromFile(store, path.c_str());
    return store;
}

void exercise(IniText store)
{
    char *name;
    char buffer[64];
    int sections = Ini_NumberOfSections(store);
    for (int i = 1; i <= sections && i <= 16; ++i) {
        if (Ini_NthSectionName(store, i, &name) != 1)
            std::abort();
        std::string section = name;
        int items = Ini_NumberOfItems(store, section.c_str());
        for (int k = 1; k <= items && k <= 16; ++k) {
            if (Ini_NthItemName(store, section.c_str(), k, &name) != 1)
                std::abort();
            std::string item = name;
            Ini_GetStringIntoBuffer(store, section.c_str(), item.c_str(), buffer, sizeof buffer);
            int n;
            double d;
            Ini_GetInt(store, section.c_str(), item.c_str(), &n);
            Ini_GetDouble(store, section.c_str(), item.c_str(), &d);
            void *bytes;
            long length;
            if (Ini_GetData(store, section.c_str(), item.c_str(), &bytes, &length) == 1)
                std::free(bytes);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (bool older : {false, true}) {
        IniText store = read_bytes(data, size, older);
        exercise(store);
        std::string first = written(store);
        IniText again = read_bytes(reinterpret_cast<const uint8_t *>(first.data()), first.size(), older);
        exercise(again);
        Ini_Dispose(again);
        Ini_Dispose(store);
    }
    return 0;
}

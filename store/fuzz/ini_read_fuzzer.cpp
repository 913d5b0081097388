// Any bytes read as an INI file must neither crash, leak nor hang the reader (libFuzzer's -timeout
// and leak check), in both releases of the store; what it reads is looked up, and the text it then
// writes reads back into a store that writes the same text.
#include "fuzz_support.h"
#include "ini.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void exercise(IniText store)
{
    char *name;
    char buffer[64];
    int sections = Ini_NumberOfSections(store);
    for (int i = 1; i <= sections && i <= 16; ++i) {
        fuzz::check(Ini_NthSectionName(store, i, &name) == 1, "a counted section has no name");
        std::string section = name;
        fuzz::check(Ini_SectionExists(store, section.c_str()) == 1, "a listed section is not found");
        int items = Ini_NumberOfItems(store, section.c_str());
        for (int k = 1; k <= items && k <= 16; ++k) {
            fuzz::check(Ini_NthItemName(store, section.c_str(), k, &name) == 1, "a counted item has no name");
            std::string item = name;
            fuzz::check(Ini_GetStringIntoBuffer(store, section.c_str(), item.c_str(), buffer, sizeof buffer) == 1,
                        "a listed item is not found");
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
    // The last byte picks the release; a small share goes through a real file, so the file reader
    // is fuzzed too.
    const bool older = size > 0 && (data[size - 1] & 1);
    const bool through_file = size > 0 && data[0] % 32 == 0;
    IniText store = older ? Ini_NewOlderRelease(1) : Ini_New(1);
    if (through_file)
        Ini_ReadFromFile(store, fuzz::scratch_file("read.ini", data, size).c_str());
    else
        fuzz::read_in_memory(store, data, size);
    exercise(store);
    const std::string first = fuzz::written(store);
    // Values longer than a line are written in pieces, and an unquoted one cut at a blank or a
    // quote does not read back whole (the format has no way to say otherwise): only texts without
    // pieces are held to the round trip.
    if (first != "<refused>" && first.find(" Line") == std::string::npos) {
        IniText again = older ? Ini_NewOlderRelease(1) : Ini_New(1);
        fuzz::read_in_memory(again, reinterpret_cast<const uint8_t *>(first.data()), first.size());
        fuzz::check(fuzz::written(again) == first, "written text does not read back to itself");
        Ini_Dispose(again);
    }
    Ini_Dispose(store);
    return 0;
}

// Any bytes as a user library file: its count is bounded before anything walks its blocks, every
// block reads, and the text of the library read back gives the same header.
#include "fuzz_support.h"
#include "library/files/library_file.h"
#include "project_file.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string path = fuzz::scratch_file("fuzz.vlxlib", data, size);
    library::LibraryStore store;
    store.read(path);
    const library::LibraryHeader header = library::read_header(store);
    fuzz::check(header.count >= 0 && header.count <= ZELKOR_MAX_COUNT, "block count out of range");
    fuzz::check(header.damaged == !library::block_count_in_range(store), "damage not told alike");
    for (int j = 1; j <= std::min(header.count, 64); ++j)
        library::read_block(store, j);
    if (library::is_whole_library(store, path))
        fuzz::check(!header.damaged, "a damaged count passed as a whole library");
    fuzz::check(library::read_index(path).size() <= ZELKOR_MAX_COUNT, "index longer than its bound");
    library::icon_path("", header.icon);
    library::help_document_path("/program", header.help_path);

    const std::string text = fuzz::written(store.handle());
    if (text != "<refused>" && text.find(" Line") == std::string::npos) {  // pieces: see ini_read
        library::LibraryStore back;
        fuzz::read_in_memory(back.handle(), reinterpret_cast<const uint8_t *>(text.data()), text.size());
        const library::LibraryHeader again = library::read_header(back);
        fuzz::check(again.count == header.count && again.name == header.name && again.tips == header.tips &&
                        again.icon == header.icon && again.help_path == header.help_path,
                    "header changed on the way through its text");
    }
    return 0;
}

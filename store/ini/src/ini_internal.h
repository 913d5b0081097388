// Records of the INI store, shared by the store and its text reader and writer.
#pragma once
#include "ini.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Items are made by new_item in the pool that also holds their texts: a large file holds hundreds
// of thousands, and lookups touch fewer cache lines when an item lies near its neighbours.
struct IniItem {
    explicit IniItem(std::pmr::memory_resource *texts) : name(texts), value(texts) {}
    static void *operator new(std::size_t) = delete;
    static void *operator new(std::size_t size, std::pmr::memory_resource *pool)
    {
        return pool->allocate(size, alignof(IniItem));
    }
    static void operator delete(void *p, std::pmr::memory_resource *pool)
    {
        pool->deallocate(p, sizeof(IniItem), alignof(IniItem));
    }
    // Back to the pool it came from, which its texts name.
    static void operator delete(IniItem *item, std::destroying_delete_t)
    {
        std::pmr::memory_resource *pool = item->name.get_allocator().resource();
        item->~IniItem();
        pool->deallocate(item, sizeof(IniItem), alignof(IniItem));
    }
    std::pmr::string name;
    std::pmr::string value;  // as stored: escaped for string puts
    bool quoted = true;
    int line = 0;
    std::optional<std::string> comment;
};

inline std::unique_ptr<IniItem> new_item(std::pmr::memory_resource *pool)
{
    return std::unique_ptr<IniItem>(new (pool) IniItem(pool));
}

struct IniSection {
    std::string name;
    std::vector<std::unique_ptr<IniItem>> items;
    std::vector<IniItem *> index;  // sorted lookup index, when has_index
    bool has_index = false;
    bool sorted = false;
    int line = 0;
    std::optional<std::string> comment;
};

struct IniStruct {
    // Item names and values come from this pool: reading a large file makes hundreds of thousands.
    // Declared first, so it outlives the sections.
    std::pmr::unsynchronized_pool_resource texts;
    std::vector<std::unique_ptr<IniSection>> sections;
    std::vector<IniSection *> index;  // sorted lookup index, when has_index
    bool has_index = false;
    IniSection *last_found = nullptr;
    // Places in the sorted sections (or their index) and in sorted items where names were last
    // found, by a hash of the name: checked before halving, see hinted_find.
    std::vector<std::uint32_t> section_hints;  // grows with the sections
    std::array<std::uint32_t, 64> item_hints{};
    bool sorting = false;
    bool keeps_comments = true;  // false for the older, comment-less release
    int line_of_last_access = -1;
    char section_start = '[';
    char section_end = ']';
    std::string separator = "=";
    std::string written_separator = " = ";
    std::string comment_marker = ";";
    bool duplicate_checking = true;
    Ini_SectionFilterFunc filter = nullptr;
    void *filter_data = nullptr;
    std::string value_buffer;  // decoded values; grows in 1,024-byte steps, never shrinks
    std::optional<std::string> header_comment;
    std::optional<std::string> trailing_comment;
};

namespace brivale::ini {

std::string_view trim(std::string_view text);
// Name order of trimmed names (callers trim lookup keys; stored names are trimmed): ASCII letters
// folded to upper case, a double-byte character compared as lead * 256 + trail; a prefix first.
int compare_names(std::string_view a, std::string_view b);
// Sections from first on whose flag in items_in_order is set are known to hold their items in
// order already (the reader saw them come in order), so their items are not looked at again.
void sort_store(IniStruct *store, std::size_t first = 0, const std::vector<bool> &items_in_order = {});
int rebuild_indexes(IniStruct *store);
// Sets the lookup hint of every section, so that even the first lookup of each needs no halving.
void hint_all_sections(IniStruct *store);
std::string escape(std::string_view text);
void decode_into(std::string_view stored, std::string &out);

}  // namespace brivale::ini

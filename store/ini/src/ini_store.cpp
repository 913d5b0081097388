// The in-memory INI store: sections and items, lookups, puts, escaping and typed values.
#include "gbk.h"
#include "ini_internal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

namespace gbk = brivale::gbk;

namespace brivale::ini {

std::string_view trim(std::string_view text)
{
    // Blanks are below 0x40, so they are never the trail byte of a double-byte character.
    while (!text.empty() && gbk::is_blank(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && gbk::is_blank(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

namespace {

unsigned next_name_char(const char *&p, const char *end)
{
    if (gbk::char_len(p, end) == 2) {
        unsigned c = static_cast<unsigned char>(p[0]) * 256u + static_cast<unsigned char>(p[1]);
        p += 2;
        return c;
    }
    unsigned c = static_cast<unsigned char>(*p++);
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

}  // namespace

int compare_names(std::string_view a, std::string_view b)
{
    const char *pa = a.data(), *ea = pa + a.size();
    const char *pb = b.data(), *eb = pb + b.size();
    // Skip an identical prefix of single bytes eight at a time: names share long prefixes.
    while (ea - pa >= 8 && eb - pb >= 8) {
        std::uint64_t x, y;
        std::memcpy(&x, pa, 8);
        std::memcpy(&y, pb, 8);
        if (x != y || (x & 0x8080808080808080ull))
            break;
        pa += 8;
        pb += 8;
    }
    while (pa < ea && pb < eb) {
        unsigned char x = static_cast<unsigned char>(*pa), y = static_cast<unsigned char>(*pb);
        if (x < 0x80 && y < 0x80) {  // the common case: two single bytes
            if (x != y) {
                if (x >= 'a' && x <= 'z')
                    x = static_cast<unsigned char>(x - ('a' - 'A'));
                if (y >= 'a' && y <= 'z')
                    y = static_cast<unsigned char>(y - ('a' - 'A'));
                if (x != y)
                    return x < y ? -1 : 1;
            }
            ++pa;
            ++pb;
            continue;
        }
        unsigned ca = next_name_char(pa, ea);
        unsigned cb = next_name_char(pb, eb);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (pa < ea)
        return 1;
    if (pb < eb)
        return -1;
    return 0;
}

namespace {

void escape_into(std::string_view text, std::string &out)
{
    static const char hex[] = "0123456789abcdef";
    out.clear();
    out.reserve(text.size() + text.size() / 8 + 1);
    const char *p = text.data(), *end = p + text.size();
    while (p < end) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (gbk::is_lead(c)) {
            if (gbk::char_len(p, end) == 2) {
                out.append(p, 2);
                p += 2;
                continue;
            }
            // A lead byte without its trail is written as a number, so that decoding cannot pair it
            // with the backslash of the next escape and a closing quote cannot be taken as its trail.
        } else {
            ++p;
            switch (c) {
            case '\t': out += "\\t"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\\': out += "\\\\"; continue;
            case '"': out += "\\\""; continue;
            default:
                if (c >= 0x20 && c != 0x7F) {
                    out += static_cast<char>(c);
                    continue;
                }
            }
            --p;
        }
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
        ++p;
    }
}

}  // namespace

std::string escape(std::string_view text)
{
    std::string out;
    escape_into(text, out);
    return out;
}

namespace {

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

void decode_into(std::string_view stored, std::string &out)
{
    std::size_t needed = stored.size() + 1;
    if (out.capacity() < needed)
        out.reserve((needed + 1023) / 1024 * 1024);
    out.clear();
    const char *p = stored.data(), *end = p + stored.size();
    while (p < end) {
        std::size_t len = gbk::char_len(p, end);
        if (len == 2 || *p != '\\') {
            out.append(p, len);
            p += len;
            continue;
        }
        if (++p == end)
            break;  // a backslash at the very end produces nothing
        switch (*p) {
        case 'n': out += '\n'; ++p; continue;
        case 'r': out += '\r'; ++p; continue;
        case 't': out += '\t'; ++p; continue;
        case 'x':
            if (end - p >= 3 && hex_digit(p[1]) >= 0 && hex_digit(p[2]) >= 0) {
                out += static_cast<char>(hex_digit(p[1]) * 16 + hex_digit(p[2]));
                p += 3;
                continue;
            }
            break;
        }
        len = gbk::char_len(p, end);
        out.append(p, len);
        p += len;
    }
}

namespace {

bool item_less(const std::unique_ptr<IniItem> &a, const std::unique_ptr<IniItem> &b)
{
    return compare_names(a->name, b->name) < 0;
}

bool section_less(const std::unique_ptr<IniSection> &a, const std::unique_ptr<IniSection> &b)
{
    return compare_names(a->name, b->name) < 0;
}

template <class Ptr>
const auto &name_of(const Ptr &p)
{
    return p->name;
}

// First element whose name equals key in a sequence sorted by name, or null.
template <class Seq>
auto binary_find(const Seq &seq, std::string_view key) -> decltype(&*seq[0])
{
    auto it = std::lower_bound(seq.begin(), seq.end(), key, [](const auto &e, std::string_view k) {
        return compare_names(name_of(e), k) < 0;
    });
    if (it != seq.end() && compare_names(name_of(*it), key) == 0)
        return &**it;
    return nullptr;
}

template <class Seq>
auto linear_find(const Seq &seq, std::string_view key) -> decltype(&*seq[0])
{
    for (const auto &e : seq)
        if (compare_names(e->name, key) == 0)
            return &*e;
    return nullptr;
}

// Insertion point after every element that orders before or equal to name.
template <class Seq>
std::size_t upper_position(const Seq &seq, std::string_view name)
{
    auto it = std::upper_bound(seq.begin(), seq.end(), name, [](std::string_view k, const auto &e) {
        return compare_names(k, name_of(e)) < 0;
    });
    return static_cast<std::size_t>(it - seq.begin());
}

// The hint slot of a name in a table whose size is a power of two.
template <class Table>
std::uint32_t &hint_for(Table &hints, std::string_view name)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : name)
        h = (h ^ c) * 16777619u;
    return hints[(h ^ (h >> 16)) & (hints.size() - 1)];
}

// Four hint slots per section or more, so that a second pass over every section still finds its
// hints: with one slot per section, names sharing a slot sent about a third of the lookups of a
// large store to halving, with four about a tenth. False when there is no room for them (the hints
// are only a shortcut).
bool section_hints_fit(IniStruct *store)
{
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(store->sections.size() * 4, 64));
    if (store->section_hints.size() < wanted) {
        try {
            store->section_hints.assign(wanted, 0);
        } catch (const std::bad_alloc &) {
            store->section_hints.clear();
            return false;
        }
    }
    return true;
}

// binary_find with a hint: the place where the name was found last. A place is taken only when
// it holds the first element of that name (it holds the name, the one before it does not), which
// in a sorted sequence is exactly what halving finds; so a hint that is out of date costs one
// halving and never gives another result.
// The place of the first element named key, or the size of the sequence when there is none.
template <class Seq>
std::size_t hinted_position(const Seq &seq, std::string_view key, std::uint32_t &hint)
{
    const std::size_t at = hint;
    if (at < seq.size() && compare_names(name_of(seq[at]), key) == 0 &&
        (at == 0 || compare_names(name_of(seq[at - 1]), key) != 0))
        return at;
    auto it = std::lower_bound(seq.begin(), seq.end(), key, [](const auto &e, std::string_view k) {
        return compare_names(name_of(e), k) < 0;
    });
    if (it == seq.end() || compare_names(name_of(*it), key) != 0)
        return seq.size();
    hint = static_cast<std::uint32_t>(it - seq.begin());
    return static_cast<std::size_t>(it - seq.begin());
}

template <class Seq>
auto hinted_find(const Seq &seq, std::string_view key, std::uint32_t &hint) -> decltype(&*seq[0])
{
    const std::size_t at = hinted_position(seq, key, hint);
    return at < seq.size() ? &*seq[at] : nullptr;
}

}  // namespace

void hint_all_sections(IniStruct *store)
{
    if ((!store->has_index && !store->sorting) || !section_hints_fit(store))
        return;
    auto fill = [store](const auto &seq) {
        for (std::size_t i = seq.size(); i-- > 0;)  // the first of equal names wins its slot
            hint_for(store->section_hints, std::string_view(seq[i]->name)) = static_cast<std::uint32_t>(i);
    };
    if (store->has_index)
        fill(store->index);
    else
        fill(store->sections);
}

namespace {

IniSection *find_section(IniStruct *store, std::string_view name)
{
    name = trim(name);
    if (store->last_found && compare_names(store->last_found->name, name) == 0)
        return store->last_found;
    IniSection *found;
    if (store->has_index)
        found = section_hints_fit(store) ? hinted_find(store->index, name, hint_for(store->section_hints, name))
                                         : binary_find(store->index, name);
    else if (store->sorting)
        found = section_hints_fit(store) ? hinted_find(store->sections, name, hint_for(store->section_hints, name))
                                         : binary_find(store->sections, name);
    else
        found = linear_find(store->sections, name);
    if (found)
        store->last_found = found;
    return found;
}

IniItem *find_item(IniSection *section, std::string_view name)
{
    name = trim(name);
    if (section->has_index)
        return binary_find(section->index, name);
    if (section->sorted)
        return binary_find(section->items, name);
    return linear_find(section->items, name);
}

// Sections written alike hold the same items in the same places, so the place of an item in the
// last section read is a good first guess in the next.
IniItem *lookup(IniStruct *store, const char *section, const char *item)
{
    IniSection *s = find_section(store, section);
    if (!s)
        return nullptr;
    std::string_view name = trim(item);
    if (s->has_index)
        return hinted_find(s->index, name, hint_for(store->item_hints, name));
    if (s->sorted)
        return hinted_find(s->items, name, hint_for(store->item_hints, name));
    return linear_find(s->items, name);
}

void drop_index(IniSection *s)
{
    s->index.clear();
    s->index.shrink_to_fit();
    s->has_index = false;
}

void build_item_index(IniSection *s)
{
    s->index.clear();
    for (auto &it : s->items)
        s->index.push_back(it.get());
    std::stable_sort(s->index.begin(), s->index.end(),
                     [](const IniItem *a, const IniItem *b) { return compare_names(a->name, b->name) < 0; });
    s->has_index = true;
}

// The run of elements named name in a sequence sorted by name.
template <class Seq>
auto equal_run(Seq &seq, std::string_view name)
{
    auto lo = std::lower_bound(seq.begin(), seq.end(), name, [](const auto &e, std::string_view k) {
        return compare_names(name_of(e), k) < 0;
    });
    auto hi = std::upper_bound(lo, seq.end(), name, [](std::string_view k, const auto &e) {
        return compare_names(k, name_of(e)) < 0;
    });
    return std::pair{lo, hi};
}

// Removes every item of that name; returns the position of the first one removed, or -1. Sorted
// and indexed sections find them by halving, so a put into a large section costs no scan.
long remove_items(IniSection *s, std::string_view name)
{
    if (s->has_index) {
        auto [lo, hi] = equal_run(s->index, name);
        if (lo == hi)
            return -1;
        if (!s->sorted) {
            // Only when an item is replaced: the index holds every item of that name.
            std::vector<IniItem *> victims(lo, hi);
            std::sort(victims.begin(), victims.end());
            s->index.erase(lo, hi);
            long first = -1;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < s->items.size(); ++i) {
                if (std::binary_search(victims.begin(), victims.end(), s->items[i].get())) {
                    if (first < 0)
                        first = static_cast<long>(i);
                    continue;
                }
                if (kept != i)
                    s->items[kept] = std::move(s->items[i]);
                ++kept;
            }
            s->items.resize(kept);
            return first;
        }
        s->index.erase(lo, hi);
    }
    if (s->sorted) {
        auto [lo, hi] = equal_run(s->items, name);
        if (lo == hi)
            return -1;
        long first = static_cast<long>(lo - s->items.begin());
        s->items.erase(lo, hi);
        return first;
    }
    long first = -1;
    for (std::size_t i = 0; i < s->items.size();) {
        if (compare_names(s->items[i]->name, name) == 0) {
            if (first < 0)
                first = static_cast<long>(i);
            s->items.erase(s->items.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return first;
}

IniSection *add_section(IniStruct *store, std::string_view name)
{
    auto sec = std::make_unique<IniSection>();
    sec->name = std::string(trim(name));
    sec->sorted = store->sorting;
    sec->has_index = store->has_index;
    IniSection *raw = sec.get();
    std::size_t pos = store->sorting ? upper_position(store->sections, raw->name) : store->sections.size();
    store->sections.insert(store->sections.begin() + static_cast<long>(pos), std::move(sec));
    if (store->has_index) {
        try {
            store->index.insert(store->index.begin() + static_cast<long>(upper_position(store->index, raw->name)),
                                raw);
        } catch (const std::bad_alloc &) {
            store->index.clear();
            store->has_index = false;
        }
    }
    return raw;
}

// Puts one item into a section: one of the same name is replaced in its place (sorted sections
// keep their order), a new one goes to the end.
void insert_item(IniStruct *store, IniSection *s, std::unique_ptr<IniItem> rec, bool none_of_that_name)
{
    long pos = (!none_of_that_name && store->duplicate_checking) ? remove_items(s, rec->name) : -1;
    IniItem *raw = rec.get();
    std::size_t at = s->sorted ? upper_position(s->items, raw->name)
                               : (pos >= 0 ? static_cast<std::size_t>(pos) : s->items.size());
    s->items.insert(s->items.begin() + static_cast<long>(at), std::move(rec));
    if (s->has_index) {
        try {
            s->index.insert(s->index.begin() + static_cast<long>(upper_position(s->index, raw->name)), raw);
        } catch (const std::bad_alloc &) {
            drop_index(s);
        }
    }
}

enum class Replaced { yes, none_of_that_name, not_here };

// The one item of rec's name in a sorted section gives its place to rec, as removing it and
// inserting rec would. not_here: the section is not sorted, or holds more than one of the name.
Replaced replace_single(IniStruct *store, IniSection *s, std::unique_ptr<IniItem> &rec)
{
    if (!store->duplicate_checking || !s->sorted || s->has_index)
        return Replaced::not_here;
    const std::string_view name = rec->name;
    const std::size_t at = hinted_position(s->items, name, hint_for(store->item_hints, name));
    if (at == s->items.size())
        return Replaced::none_of_that_name;
    if (at + 1 < s->items.size() && compare_names(s->items[at + 1]->name, name) == 0)
        return Replaced::not_here;
    s->items[at] = std::move(rec);
    return Replaced::yes;
}

int put(IniStruct *store, const char *section, const char *item, std::string_view value, bool quoted)
{
    if (!store || !section || !item)
        return INI_ERR_NULL_ARGUMENT;
    try {
        auto rec = new_item(&store->texts);
        rec->name.assign(trim(item));
        rec->value.assign(value);
        rec->quoted = quoted;
        IniSection *s = find_section(store, trim(section));
        const bool fresh = !s;
        if (fresh)
            s = add_section(store, section);
        const Replaced replaced = fresh ? Replaced::none_of_that_name : replace_single(store, s, rec);
        if (replaced != Replaced::yes)  // with none of that name there is nothing to remove
            insert_item(store, s, std::move(rec), replaced == Replaced::none_of_that_name);
        return 0;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NO_MEMORY;
    }
}

int copy_bounded(std::string_view text, char *buffer, int size)
{
    if (!buffer)
        return INI_ERR_NULL_ARGUMENT;
    if (size <= 0)
        return 0;
    std::size_t n = gbk::bounded_length(text.data(), text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return 0;
}

int raw_value(IniStruct *store, const char *section, const char *item, std::string_view *value)
{
    if (!store || !section || !item)
        return INI_ERR_NULL_ARGUMENT;
    IniItem *it = lookup(store, section, item);
    if (!it)
        return 0;
    store->line_of_last_access = it->line;
    *value = it->value;
    return 1;
}

// Looks the item up and decodes it into the shared value buffer: 1 found, 0 missing, or an error.
int decoded_value(IniStruct *store, const char *section, const char *item, std::string_view *value)
{
    int found = raw_value(store, section, item, value);
    if (found != 1)
        return found;
    try {
        decode_into(*value, store->value_buffer);
    } catch (const std::bad_alloc &) {
        return INI_ERR_NO_MEMORY;
    }
    *value = store->value_buffer;
    return 1;
}

using ValueGetter = int (*)(IniStruct *, const char *, const char *, std::string_view *);

int into_buffer(ValueGetter get, IniStruct *store, const char *section, const char *item, char *buffer, int size)
{
    if (!buffer)
        return INI_ERR_NULL_ARGUMENT;
    if (size > 0)
        buffer[0] = '\0';
    std::string_view value;
    int found = get(store, section, item, &value);
    if (found == 1)
        copy_bounded(value, buffer, size);
    return found;
}

// The decoded value lives in the shared buffer, the raw one in the item itself.
int pointer_to(ValueGetter get, IniStruct *store, const char *section, const char *item, char **text)
{
    if (!text)
        return INI_ERR_NULL_ARGUMENT;
    std::string_view value;
    int found = get(store, section, item, &value);
    if (found == 1)
        *text = const_cast<char *>(value.data());
    return found;
}

int copy_of(ValueGetter get, IniStruct *store, const char *section, const char *item, char **copy)
{
    if (!copy)
        return INI_ERR_NULL_ARGUMENT;
    *copy = nullptr;
    std::string_view value;
    int found = get(store, section, item, &value);
    if (found != 1)
        return found;
    char *p = static_cast<char *>(std::malloc(value.size() + 1));
    if (!p)
        return INI_ERR_NO_MEMORY;
    std::memcpy(p, value.data(), value.size());
    p[value.size()] = '\0';
    *copy = p;
    return 1;
}

// Strict whole-number conversion of a decoded value; blanks around it are allowed.
template <class T>
int get_number(IniStruct *store, const char *section, const char *item, T *value, int error, bool blank_is_missing)
{
    if (!value)
        return INI_ERR_NULL_ARGUMENT;
    std::string_view text;
    int found = decoded_value(store, section, item, &text);
    if (found <= 0)
        return found;
    text = trim(text);
    if (text.empty())
        return blank_is_missing ? 0 : error;
    if (text.front() == '+' && text.size() > 1 && text[1] != '-')
        text.remove_prefix(1);
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (ec != std::errc() || end != text.data() + text.size())
        return error;
    *value = v;
    return 1;
}

bool equal_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

IniStruct *new_store(int sorting, bool keeps_comments)
{
    IniStruct *s = new (std::nothrow) IniStruct;
    if (s) {
        s->sorting = sorting != 0;
        s->keeps_comments = keeps_comments;
    }
    return s;
}

// Copies every item of from into section name of target as raw quoted strings.
int copy_items(const IniSection *from, IniStruct *target, const std::string &name, int overwrite)
{
    if (overwrite)
        while (Ini_RemoveSection(target, name.c_str()) == 1) {
        }
    try {
        if (!find_section(target, name))
            add_section(target, name);
    } catch (const std::bad_alloc &) {
        return INI_ERR_NO_MEMORY;
    }
    for (const auto &it : from->items) {
        int rc = put(target, name.c_str(), it->name.c_str(), it->value, true);
        if (rc < 0)
            return rc;
    }
    return 0;
}

// The item that copying item `name` of section s through the string getter and putter makes.
std::unique_ptr<IniItem> string_copy(IniStruct *store, IniSection *s, const std::string_view name, int buffer_size,
                                     std::string &decoded)
{
    IniItem *found = find_item(s, name);
    store->line_of_last_access = found->line;
    decode_into(found->value, decoded);
    std::string_view text = decoded;
    text = text.substr(0, gbk::bounded_length(text.data(), text.size(), static_cast<std::size_t>(buffer_size - 1)));
    text = text.substr(0, std::min(text.size(), text.find('\0')));  // the putter takes a C text
    auto rec = new_item(&store->texts);
    rec->name.assign(name);
    rec->value.assign(escape(text));
    return rec;
}

// True when copying the value through the string getter and putter gives it back unchanged.
// decoded and escaped are scratch space, kept between calls.
bool survives_string_copy(std::string_view value, int buffer_size, std::string &decoded, std::string &escaped)
{
    // Most values hold no escape and nothing to escape: they are their own copy.
    if (value.size() < static_cast<std::size_t>(buffer_size)) {
        const char *p = value.data(), *end = p + value.size();
        while (p < end) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (gbk::char_len(p, end) == 2)
                p += 2;
            else if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"')
                ++p;
            else
                break;
        }
        if (p == end)
            return true;
    }
    decode_into(value, decoded);
    if (decoded.size() >= static_cast<std::size_t>(buffer_size) || decoded.find('\0') != std::string::npos)
        return false;
    escape_into(decoded, escaped);
    return escaped == value;
}

// True when the string copy of every item of s would equal the item itself, bar its line: so a
// section about to be dropped can hand its items over instead. Items must be in order with no name
// twice, as the copy puts them in order and keeps one item per name.
bool items_survive_string_copy(const IniStruct *store, const IniSection *s, int buffer_size, std::string &decoded,
                               std::string &escaped)
{
    if (!store->sorting || !s->sorted)
        return false;
    for (std::size_t k = 0; k < s->items.size(); ++k) {
        const IniItem &it = *s->items[k];
        if (!it.quoted || it.comment || !survives_string_copy(it.value, buffer_size, decoded, escaped))
            return false;
        if (k > 0 && compare_names(s->items[k - 1]->name, it.name) >= 0)
            return false;
    }
    return true;
}

// Sections no longer in the store leave it and its index; new ones go where puts would place
// them: after every section of a name ordering before or equal to theirs, in the order made.
// In a sorted store, a new section whose name only a dropped one had goes where that one was: the
// sections keep their order without sorting the new ones. slots[i] is the dropped section of the
// name of made[i], if any; made sections placed so are taken out of made, and the sections they
// replace move to dropped.
void take_slots(IniStruct *store, const std::vector<IniSection *> &gone, std::vector<std::unique_ptr<IniSection>> &made,
                const std::vector<IniSection *> &slots, std::vector<std::unique_ptr<IniSection>> &dropped)
{
    if (!store->sorting)
        return;
    auto is_gone = [&gone](const IniSection *s) { return std::binary_search(gone.begin(), gone.end(), s); };
    auto &sections = store->sections;
    auto name_alone = [&sections](std::size_t p) {
        return (p == 0 || compare_names(sections[p - 1]->name, sections[p]->name) != 0) &&
               (p + 1 == sections.size() || compare_names(sections[p + 1]->name, sections[p]->name) != 0);
    };
    struct Slot {
        IniSection *section;
        std::size_t place;
        bool taken;
        bool operator<(const Slot &other) const { return section < other.section; }
    };
    std::vector<Slot> slot_list;  // dropped sections whose name no other has, by address
    for (std::size_t p = 0; p < sections.size(); ++p)
        if (is_gone(sections[p].get()) && name_alone(p))
            slot_list.push_back({sections[p].get(), p, false});
    std::sort(slot_list.begin(), slot_list.end());
    std::vector<std::pair<IniSection *, IniSection *>> replaced;  // dropped section, the new one
    std::vector<std::unique_ptr<IniSection>> left;
    replaced.reserve(made.size());
    left.reserve(made.size());
    dropped.reserve(made.size());
    // Nothing below allocates.
    for (std::size_t i = 0; i < made.size(); ++i) {
        auto at = std::lower_bound(slot_list.begin(), slot_list.end(), Slot{slots[i], 0, false});
        if (!slots[i] || at == slot_list.end() || at->section != slots[i] || at->taken) {
            left.push_back(std::move(made[i]));
            continue;
        }
        at->taken = true;
        replaced.emplace_back(slots[i], made[i].get());
        dropped.push_back(std::move(sections[at->place]));
        sections[at->place] = std::move(made[i]);
    }
    made.swap(left);
    if (store->has_index && !replaced.empty()) {
        std::sort(replaced.begin(), replaced.end());
        for (IniSection *&entry : store->index) {
            auto at = std::lower_bound(replaced.begin(), replaced.end(),
                                       std::pair<IniSection *, IniSection *>(entry, nullptr));
            if (at != replaced.end() && at->first == entry)
                entry = at->second;
        }
    }
}

// Returns the sections taken out, still whole.
std::vector<std::unique_ptr<IniSection>> replace_sections(IniStruct *store, std::vector<IniSection *> gone,
                                                          std::vector<std::unique_ptr<IniSection>> made,
                                                          const std::vector<IniSection *> &slots)
{
    std::sort(gone.begin(), gone.end());
    auto is_gone = [&gone](const IniSection *s) { return std::binary_search(gone.begin(), gone.end(), s); };
    if (store->last_found && is_gone(store->last_found))
        store->last_found = nullptr;
    std::vector<std::unique_ptr<IniSection>> dropped;
    dropped.reserve(gone.size());
    take_slots(store, gone, made, slots, dropped);
    auto by_name = [](const auto &a, const auto &b) { return compare_names(name_of(a), name_of(b)) < 0; };
    if (store->has_index) {
        std::erase_if(store->index, is_gone);
        std::vector<IniSection *> added;
        for (auto &m : made)
            added.push_back(m.get());
        std::stable_sort(added.begin(), added.end(), by_name);
        const std::size_t middle = store->index.size();
        store->index.insert(store->index.end(), added.begin(), added.end());
        std::inplace_merge(store->index.begin(), store->index.begin() + static_cast<long>(middle), store->index.end(),
                           by_name);
    }
    std::size_t kept = 0;
    for (auto &section : store->sections) {
        if (is_gone(section.get()))
            dropped.push_back(std::move(section));
        else
            store->sections[kept++] = std::move(section);
    }
    store->sections.resize(kept);
    const std::size_t middle = store->sections.size();
    for (auto &m : made)
        store->sections.push_back(std::move(m));
    if (store->sorting) {
        std::stable_sort(store->sections.begin() + static_cast<long>(middle), store->sections.end(), by_name);
        std::inplace_merge(store->sections.begin(), store->sections.begin() + static_cast<long>(middle),
                           store->sections.end(), by_name);
    }
    return dropped;
}

// 1 when every value of s that a get gives (the first item of each name, up to its first NUL) is
// shorter than limit bytes, else 0.
int values_shorter_than(IniSection *s, int limit)
{
    const std::size_t bound = limit > 0 ? static_cast<std::size_t>(limit) : 0;
    std::string decoded;
    for (std::size_t k = 0; k < s->items.size(); ++k) {
        const IniItem *it = s->items[k].get();
        // Decoding never lengthens a value.
        if (it->value.size() < bound)
            continue;
        const bool first_of_name = s->sorted ? k == 0 || compare_names(s->items[k - 1]->name, it->name) != 0
                                             : find_item(s, it->name) == it;
        if (!first_of_name)
            continue;
        try {
            decode_into(it->value, decoded);
        } catch (const std::bad_alloc &) {
            return INI_ERR_NO_MEMORY;
        }
        if (std::min(decoded.find('\0'), decoded.size()) >= bound)
            return 0;
    }
    return 1;
}

// More than one section of this name: a file may name a section twice, and no put joins them.
bool held_twice(IniStruct *store, std::string_view name)
{
    name = trim(name);
    if (store->has_index) {
        auto [lo, hi] = equal_run(store->index, name);
        return hi - lo > 1;
    }
    if (store->sorting) {
        auto [lo, hi] = equal_run(store->sections, name);
        return hi - lo > 1;
    }
    int seen = 0;
    for (const auto &sec : store->sections)
        if (compare_names(sec->name, name) == 0 && ++seen > 1)
            return true;
    return false;
}

// Whether the store may hold a name twice: in a sorted store (and its index) sections of one name
// lie next to each other, so one pass over them answers for every name of a long run, where asking
// held_twice name by name halved twice for each. An unsorted store is asked name by name.
bool may_hold_a_name_twice(IniStruct *store)
{
    auto neighbours_share_a_name = [](const auto &seq) {
        for (std::size_t i = 1; i < seq.size(); ++i)
            if (compare_names(seq[i - 1]->name, seq[i]->name) == 0)
                return true;
        return false;
    };
    if (store->has_index)
        return neighbours_share_a_name(store->index);
    if (store->sorting)
        return neighbours_share_a_name(store->sections);
    return true;
}

// The loop Ini_MoveSectionsAsStrings stands for, call by call. With a name held twice, each removal
// takes one of them and each put goes to whichever is found then; the one-step move does not
// follow that, so such stores take this way.
int move_one_at_a_time(IniText store, const char *const *from, const char *const *to, int count, int keep_sources,
                       int buffer_size)
{
    std::vector<char> value(static_cast<std::size_t>(buffer_size));
    for (int i = 0; i < count; ++i) {
        Ini_RemoveSection(store, to[i]);
        const int items = Ini_NumberOfItems(store, from[i]);
        for (int k = 1; k <= items; ++k) {
            char *name = nullptr;
            if (Ini_NthItemName(store, from[i], k, &name) != 1)
                continue;
            const std::string item = name;
            value[0] = '\0';
            Ini_GetStringIntoBuffer(store, from[i], item.c_str(), value.data(), buffer_size);
            if (int put = Ini_PutString(store, to[i], item.c_str(), value.data()); put < 0)
                return put;
        }
        if (!keep_sources)
            Ini_RemoveSection(store, from[i]);
    }
    return 0;
}

// Ini_MoveSectionsAsStrings; with a limit, nothing moves (1) when a source holds a value that long.
int move_sections(IniText store, const char *const *from, const char *const *to, int count, int keep_sources,
                  int buffer_size, int limit)
{
    if (!store || (count > 0 && (!from || !to)) || buffer_size <= 0)
        return INI_ERR_NULL_ARGUMENT;
    for (int i = 0; i < count; ++i)
        if (!from[i] || !to[i])
            return INI_ERR_NULL_ARGUMENT;
    try {
        // Everything is made before the store changes, so a lack of memory changes nothing.
        std::vector<IniSection *> gone, sources(static_cast<std::size_t>(count)), targets(sources.size());
        std::vector<std::unique_ptr<IniSection>> made;
        std::string decoded, escaped;
        std::vector<char> survives(sources.size(), 0);  // 1: every item is known to survive a string copy
        for (int i = 0; i < count; ++i) {
            // In a run moved by a step each target is the source looked up just before: looking it
            // up again cost a tenth of a move of 100,000 sections.
            targets[i] = i > 0 && std::strcmp(to[i], from[i - 1]) == 0 ? sources[i - 1] : find_section(store, to[i]);
            if (targets[i])
                gone.push_back(targets[i]);
            sources[i] = find_section(store, from[i]);
            if (sources[i] && !keep_sources)
                gone.push_back(sources[i]);
            // Items that survive a string copy hold no value of buffer_size bytes: that answers a
            // limit no lower without a second pass over them.
            if (sources[i] && limit > 0) {
                if (limit >= buffer_size && items_survive_string_copy(store, sources[i], buffer_size, decoded, escaped))
                    survives[i] = 1;
                else if (values_shorter_than(sources[i], limit) != 1)
                    return 1;
            }
        }
        if (may_hold_a_name_twice(store))
            for (int i = 0; i < count; ++i)
                if ((sources[i] && held_twice(store, from[i])) || (targets[i] && held_twice(store, to[i])))
                    return move_one_at_a_time(store, from, to, count, keep_sources, buffer_size);
        std::sort(gone.begin(), gone.end());
        gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
        // A section read once and dropped afterwards may give its items to the new one, when
        // copying them would make the same items: moving a long run then allocates nothing.
        std::vector<IniSection *> read(sources);
        std::sort(read.begin(), read.end());
        const bool each_read_once = std::adjacent_find(read.begin(), read.end()) == read.end();
        std::vector<std::pair<IniSection *, IniSection *>> handovers;
        std::vector<IniSection *> slots;
        // The line of the last item handed over, when the last section made was handed its items.
        bool handed_last = false;
        int handed_last_line = 0;
        for (int i = 0; i < count; ++i) {
            IniSection *source = sources[i];
            if (!source || source->items.empty())
                continue;
            auto sec = std::make_unique<IniSection>();
            sec->name = std::string(trim(to[i]));
            sec->sorted = store->sorting;
            sec->has_index = store->has_index;
            if (each_read_once && std::binary_search(gone.begin(), gone.end(), source) &&
                (survives[i] || items_survive_string_copy(store, source, buffer_size, decoded, escaped))) {
                handovers.emplace_back(source, sec.get());
                handed_last = true;
                handed_last_line = source->items.back()->line;
                if (sec->has_index && !source->has_index)
                    sec->index.reserve(source->items.size());
            } else {
                for (std::size_t k = 0; k < source->items.size(); ++k)
                    insert_item(store, sec.get(),
                                string_copy(store, source, source->items[k]->name, buffer_size, decoded), k == 0);
                handed_last = false;
            }
            made.push_back(std::move(sec));
            slots.push_back(targets[i]);
        }
        std::vector<std::unique_ptr<IniSection>> dropped = replace_sections(store, std::move(gone), std::move(made), slots);
        // A move shifts the places of most sections after the first one moved, so nearly every hint
        // would send the next lookup of each (the caller's pass over the moved run, the next move)
        // to halving over cold sections; one pass over the order is far cheaper.
        hint_all_sections(store);
        // The dropped sources are still whole; giving their items away allocates nothing.
        for (auto [source, sec] : handovers) {
            for (auto &it : source->items)
                it->line = 0;
            // In order with no name twice, the items are in the order of their index.
            if (sec->has_index && source->has_index)
                sec->index = std::move(source->index);
            else if (sec->has_index)
                for (auto &it : source->items)
                    sec->index.push_back(it.get());
            sec->items = std::move(source->items);
            source->items.clear();
            source->index.clear();
        }
        // As the copies would have left it: at the last item copied.
        if (handed_last)
            store->line_of_last_access = handed_last_line;
        return 0;
    } catch (const std::bad_alloc &) {
        return INI_ERR_NO_MEMORY;
    }
}

}  // namespace

void sort_store(IniStruct *store, std::size_t first, const std::vector<bool> &items_in_order)
{
    // Files written by a sorted store come back in order: check before sorting.
    for (std::size_t i = 0; i < store->sections.size(); ++i) {
        IniSection *s = store->sections[i].get();
        const bool known = i >= first && i - first < items_in_order.size() && items_in_order[i - first];
        if (!known && !std::is_sorted(s->items.begin(), s->items.end(), item_less))
            std::stable_sort(s->items.begin(), s->items.end(), item_less);
        s->sorted = true;
    }
    if (!std::is_sorted(store->sections.begin(), store->sections.end(), section_less))
        std::stable_sort(store->sections.begin(), store->sections.end(), section_less);
    store->sorting = true;
}

int rebuild_indexes(IniStruct *store)
{
    try {
        store->index.clear();
        for (auto &s : store->sections) {
            store->index.push_back(s.get());
            build_item_index(s.get());
        }
        std::stable_sort(store->index.begin(), store->index.end(), [](const IniSection *a, const IniSection *b) {
            return compare_names(a->name, b->name) < 0;
        });
        store->has_index = true;
        return 0;
    } catch (const std::bad_alloc &) {
        Ini_DisableInternalSorting(store);
        return INI_ERR_NO_MEMORY;
    }
}

}  // namespace brivale::ini

using namespace brivale::ini;

extern "C" {

IniText Ini_New(int sorting) { return new_store(sorting, true); }

IniText Ini_NewOlderRelease(int sorting) { return new_store(sorting, false); }

void Ini_Dispose(IniText store)
{
    if (!store)
        return;
    // The pool goes as a whole: its items give back only what lies outside it (a comment) instead
    // of returning their texts and themselves to the pool one by one.
    for (auto &s : store->sections)
        for (auto &it : s->items)
            if (it->name.get_allocator().resource() == &store->texts) {
                it->comment.reset();
                (void)it.release();
            }
    delete store;
}

int Ini_PutString(IniText store, const char *section, const char *item, const char *text)
{
    try {
        return put(store, section, item, escape(text ? text : ""), true);
    } catch (const std::bad_alloc &) {
        return INI_ERR_NO_MEMORY;
    }
}

int Ini_PutRawString(IniText store, const char *section, const char *item, const char *text)
{
    try {
        return put(store, section, item, text ? text : "", true);
    } catch (const std::bad_alloc &) {
        return INI_ERR_NO_MEMORY;
    }
}

int Ini_PutInt(IniText store, const char *section, const char *item, int value)
{
    return put(store, section, item, std::to_string(value), false);
}

int Ini_PutUInt(IniText store, const char *section, const char *item, unsigned int value)
{
    return put(store, section, item, std::to_string(value), false);
}

int Ini_PutDouble(IniText store, const char *section, const char *item, double value)
{
    // "%.16g" without the locale's decimal comma.
    char text[64];
    auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 16);
    return put(store, section, item, std::string(text, res.ptr), false);
}

int Ini_PutBoolean(IniText store, const char *section, const char *item, int value)
{
    return put(store, section, item, value ? "True" : "False", false);
}

int Ini_PutData(IniText store, const char *section, const char *item, const void *data, long size)
{
    if (!data && size > 0)
        return INI_ERR_NULL_ARGUMENT;
    const unsigned char *b = static_cast<const unsigned char *>(data);
    std::string text;
    try {
        text.reserve(static_cast<std::size_t>(size > 0 ? size : 0) / 3 * 4 + 4);
        for (long i = 0; i < size; i += 3) {
            long n = std::min(3L, size - i);
            unsigned top = 0;
            for (long k = 0; k < 3; ++k)
                top = (top << 2) | (k < n ? b[i + k] >> 6 : 0u);
            text += static_cast<char>('0' + top);
            for (long k = 0; k < n; ++k)
                text += static_cast<char>('0' + (b[i + k] & 0x3F));
        }
    } catch (const std::bad_alloc &) {
        return INI_ERR_NO_MEMORY;
    }
    return put(store, section, item, text, true);
}

int Ini_GetStringIntoBuffer(IniText store, const char *section, const char *item, char *buffer, int size)
{
    return into_buffer(decoded_value, store, section, item, buffer, size);
}

int Ini_GetRawStringIntoBuffer(IniText store, const char *section, const char *item, char *buffer, int size)
{
    return into_buffer(raw_value, store, section, item, buffer, size);
}

int Ini_GetPointerToString(IniText store, const char *section, const char *item, char **text)
{
    return pointer_to(decoded_value, store, section, item, text);
}

int Ini_GetPointerToRawString(IniText store, const char *section, const char *item, char **text)
{
    return pointer_to(raw_value, store, section, item, text);
}

int Ini_GetStringCopy(IniText store, const char *section, const char *item, char **copy)
{
    return copy_of(decoded_value, store, section, item, copy);
}

int Ini_GetRawStringCopy(IniText store, const char *section, const char *item, char **copy)
{
    return copy_of(raw_value, store, section, item, copy);
}

int Ini_GetInt(IniText store, const char *section, const char *item, int *value)
{
    return get_number(store, section, item, value, INI_ERR_NOT_AN_INT, true);
}

int Ini_GetUInt(IniText store, const char *section, const char *item, unsigned int *value)
{
    return get_number(store, section, item, value, INI_ERR_NOT_AN_UINT, true);
}

int Ini_GetInt64(IniText store, const char *section, const char *item, long long *value)
{
    return get_number(store, section, item, value, INI_ERR_NOT_AN_INT, true);
}

int Ini_GetUInt64(IniText store, const char *section, const char *item, unsigned long long *value)
{
    return get_number(store, section, item, value, INI_ERR_NOT_AN_UINT, true);
}

int Ini_GetDouble(IniText store, const char *section, const char *item, double *value)
{
    if (!value)
        return INI_ERR_NULL_ARGUMENT;
    std::string_view text;
    int found = decoded_value(store, section, item, &text);
    if (found <= 0)
        return found;
    text = trim(text);
    if (equal_nocase(text, "+Inf") || equal_nocase(text, "Inf")) {
        *value = std::numeric_limits<double>::infinity();
        return 1;
    }
    if (equal_nocase(text, "-Inf")) {
        *value = -std::numeric_limits<double>::infinity();
        return 1;
    }
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        return INI_ERR_NOT_A_DOUBLE;
    *value = v;
    return 1;
}

int Ini_GetBoolean(IniText store, const char *section, const char *item, int *value)
{
    if (!value)
        return INI_ERR_NULL_ARGUMENT;
    std::string_view text;
    int found = decoded_value(store, section, item, &text);
    if (found <= 0)
        return found;
    text = trim(text);
    if (equal_nocase(text, "True"))
        *value = 1;
    else if (equal_nocase(text, "False"))
        *value = 0;
    else
        return INI_ERR_NOT_A_BOOLEAN;
    return 1;
}

int Ini_GetData(IniText store, const char *section, const char *item, void **data, long *size)
{
    if (!data || !size)
        return INI_ERR_NULL_ARGUMENT;
    *data = nullptr;
    *size = 0;
    std::string_view text;
    int found = raw_value(store, section, item, &text);
    if (found <= 0)
        return found;
    std::size_t groups = text.size() / 4, rest = text.size() % 4;
    std::size_t n = groups * 3 + (rest > 1 ? rest - 1 : 0);
    unsigned char *out = static_cast<unsigned char *>(std::malloc(n ? n : 1));
    if (!out)
        return INI_ERR_NO_MEMORY;
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 4) {
        std::size_t count = std::min<std::size_t>(3, text.size() - i - 1);
        unsigned top = static_cast<unsigned char>(text[i] - '0');
        for (std::size_t k = 0; k < count; ++k) {
            unsigned low = static_cast<unsigned char>(text[i + 1 + k] - '0') & 0x3F;
            unsigned high = (top >> (4 - 2 * k)) & 3;
            out[o++] = static_cast<unsigned char>(high << 6 | low);
        }
    }
    *data = out;
    *size = static_cast<long>(o);
    return 1;
}

int Ini_NumberOfSections(IniText store)
{
    return store ? static_cast<int>(store->sections.size()) : INI_ERR_NULL_ARGUMENT;
}

int Ini_NthSectionName(IniText store, int n, char **name)
{
    if (!store || !name)
        return INI_ERR_NULL_ARGUMENT;
    if (n < 1 || static_cast<std::size_t>(n) > store->sections.size())
        return 0;
    *name = store->sections[static_cast<std::size_t>(n - 1)]->name.data();
    return 1;
}

int Ini_NumberOfItems(IniText store, const char *section)
{
    if (!store || !section)
        return INI_ERR_NULL_ARGUMENT;
    IniSection *s = find_section(store, section);
    return s ? static_cast<int>(s->items.size()) : 0;
}

int Ini_NthItemName(IniText store, const char *section, int n, char **name)
{
    if (!store || !section || !name)
        return INI_ERR_NULL_ARGUMENT;
    IniSection *s = find_section(store, section);
    if (!s || n < 1 || static_cast<std::size_t>(n) > s->items.size())
        return 0;
    *name = s->items[static_cast<std::size_t>(n - 1)]->name.data();
    return 1;
}

int Ini_SectionExists(IniText store, const char *section)
{
    if (!store || !section)
        return INI_ERR_NULL_ARGUMENT;
    return find_section(store, section) ? 1 : 0;
}

int Ini_ItemExists(IniText store, const char *section, const char *item)
{
    std::string_view ignored;
    return raw_value(store, section, item, &ignored);
}

int Ini_ItemOrMultiLineItemExists(IniText store, const char *section, const char *item)
{
    return Ini_ItemExists(store, section, item);
}

int Ini_RemoveSection(IniText store, const char *section)
{
    if (!store || !section)
        return INI_ERR_NULL_ARGUMENT;
    IniSection *s = find_section(store, section);
    if (!s)
        return 0;
    // Sorted sections and the index are searched by halving for the run of that name.
    if (store->has_index) {
        auto [lo, hi] = equal_run(store->index, s->name);
        store->index.erase(std::find(lo, hi, s));
    }
    if (store->last_found == s)
        store->last_found = nullptr;
    auto is_s = [s](const auto &p) { return p.get() == s; };
    auto [lo, hi] = store->sorting ? equal_run(store->sections, s->name)
                                   : std::pair{store->sections.begin(), store->sections.end()};
    store->sections.erase(std::find_if(lo, hi, is_s));
    return 1;
}

int Ini_RemoveItem(IniText store, const char *section, const char *item)
{
    if (!store || !section || !item)
        return INI_ERR_NULL_ARGUMENT;
    IniSection *s = find_section(store, section);
    if (!s)
        return 0;
    return remove_items(s, trim(item)) >= 0 ? 1 : 0;
}

int Ini_LineOfLastAccess(IniText store)
{
    return store ? store->line_of_last_access : INI_ERR_NULL_ARGUMENT;
}

int Ini_Sort(IniText store)
{
    if (!store)
        return INI_ERR_NULL_ARGUMENT;
    sort_store(store);
    return 0;
}

int Ini_DisableSorting(IniText store)
{
    if (!store)
        return INI_ERR_NULL_ARGUMENT;
    store->sorting = false;
    for (auto &s : store->sections)
        s->sorted = false;
    return 0;
}

int Ini_SortInternally(IniText store)
{
    if (!store)
        return INI_ERR_NULL_ARGUMENT;
    return rebuild_indexes(store);
}

int Ini_DisableInternalSorting(IniText store)
{
    if (!store)
        return INI_ERR_NULL_ARGUMENT;
    store->index.clear();
    store->index.shrink_to_fit();
    store->has_index = false;
    for (auto &s : store->sections)
        drop_index(s.get());
    return 0;
}

int Ini_SetTokens(IniText store, char section_start, char section_end, const char *separator,
                  const char *comment_marker)
{
    if (!store)
        return INI_ERR_NULL_ARGUMENT;
    if (section_start)
        store->section_start = section_start;
    if (section_end)
        store->section_end = section_end;
    if (separator && *separator)
        store->separator = std::string(separator, strnlen(separator, 7));
    if (comment_marker && *comment_marker)
        store->comment_marker = std::string(comment_marker, strnlen(comment_marker, 7));
    store->written_separator = " " + store->separator + " ";
    return 0;
}

int Ini_SetSectionFilter(IniText store, Ini_SectionFilterFunc filter, void *data)
{
    if (!store)
        return INI_ERR_NULL_ARGUMENT;
    store->filter = filter;
    store->filter_data = data;
    return 0;
}

int Ini_SetDuplicateChecking(IniText store, int on)
{
    if (!store)
        return INI_ERR_NULL_ARGUMENT;
    int previous = store->duplicate_checking ? 1 : 0;
    store->duplicate_checking = on != 0;
    return previous;
}

int Ini_MoveSectionsAsStrings(IniText store, const char *const *from, const char *const *to, int count,
                              int keep_sources, int buffer_size)
{
    return move_sections(store, from, to, count, keep_sources, buffer_size, 0);
}

int Ini_SectionValuesShorterThan(IniText store, const char *section, int limit)
{
    if (!store || !section)
        return INI_ERR_NULL_ARGUMENT;
    IniSection *s = find_section(store, section);
    return s ? values_shorter_than(s, limit) : 1;
}

int Ini_MoveSectionsAsStringsIfShorter(IniText store, const char *const *from, const char *const *to, int count,
                                       int keep_sources, int buffer_size, int limit)
{
    return move_sections(store, from, to, count, keep_sources, buffer_size, limit);
}

int Ini_CopySection(IniText source, const char *section, IniText target, int overwrite)
{
    if (!source || !target)
        return INI_ERR_NULL_ARGUMENT;
    if (source == target)
        return 0;
    if (section) {
        IniSection *s = find_section(source, section);
        return s ? copy_items(s, target, s->name, overwrite) : 0;
    }
    for (const auto &s : source->sections) {
        int rc = copy_items(s.get(), target, s->name, overwrite);
        if (rc < 0)
            return rc;
    }
    return 0;
}

int Ini_CopySectionEx(IniText source, const char *source_section, IniText target,
                      const char *target_section, int overwrite)
{
    if (!source || !target || !source_section || !target_section)
        return INI_ERR_NULL_ARGUMENT;
    IniSection *s = linear_find(source->sections, trim(source_section));
    if (!s)
        return 0;
    if (source == target && compare_names(s->name, trim(target_section)) == 0)
        return 0;
    // Copy from a snapshot: the target may be the source store itself.
    IniSection snapshot;
    try {
        for (const auto &it : s->items) {
            auto copy = new_item(std::pmr::get_default_resource());
            copy->name.assign(it->name);
            copy->value.assign(it->value);
            snapshot.items.push_back(std::move(copy));
        }
    } catch (const std::bad_alloc &) {
        return INI_ERR_NO_MEMORY;
    }
    return copy_items(&snapshot, target, std::string(trim(target_section)), overwrite);
}

}  // extern "C"

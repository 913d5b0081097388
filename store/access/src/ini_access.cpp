// The byte-shift access layer over the INI store.
#include "ini_access.h"
#include "project_file.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

// The name shift must keep the system's names (ASCII letters, digits, '_' and '-') printable,
// free of blanks, '=', ';', '[' and ']', and below the GBK lead bytes: that leaves subtracting 1
// or 3. Subtracting 1 turns only the byte 0x01 into 0, and no GBK byte. The password shift is the
// other choice, so that the password entry is invisible to the ordinary shift.
extern "C" {
const unsigned char ini_shift_0 = 0x5A;
const unsigned char ini_shift_1 = 0xFF;
const unsigned char ini_shift_2 = 0xA5;
const unsigned char ini_shift_3 = 0xFF;
const unsigned char password_shift_write = 0xFD;
const unsigned char password_shift_read = 0xFD;

int ini_found_flag = 0;
int ini_write_status = 0;
}

namespace {

// Adds shift to every byte of text into out; false when the text is too long or a byte would
// become 0, which would cut the text short.
bool shift_into(const char *text, std::size_t limit, int shift, std::string &out)
{
    std::string_view in = text ? std::string_view(text) : std::string_view();
    if (in.size() >= limit)
        return false;
    out.resize(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        out[i] = static_cast<char>(static_cast<unsigned char>(in[i]) + shift);
        if (out[i] == '\0')
            return false;
    }
    return true;
}

bool shift_name(const char *name, int shift, std::string &out)
{
    return name && shift_into(name, ZELKOR_NAME_SIZE, shift, out);
}

// The shifted section, item and value of one write; false when the layer refuses them.
bool shift_key(int shift, const char *section, const char *item, const char *value, std::string &s,
               std::string &i, std::string &v)
{
    return shift_name(section, shift, s) && shift_name(item, shift, i) &&
           shift_into(value, ZELKOR_VALUE_SIZE, shift, v);
}

// Subtracts shift from every byte up to the terminator; a byte that becomes 0 ends the text.
void unshift_in_place(char *text, int shift)
{
    for (; *text; ++text)
        *text = static_cast<char>(static_cast<unsigned char>(*text) - shift);
}

// True when every decoded value of the section fits the layer's value buffer.
bool values_fit(IniText store, const char *section)
{
    return Ini_SectionValuesShorterThan(store, section, ZELKOR_VALUE_SIZE) == 1;
}

// Puts every item of one section into another, names and values as stored.
void copy_items(IniText from, const char *from_section, IniText to, const char *to_section)
{
    static char value[ZELKOR_VALUE_SIZE];
    int n = Ini_NumberOfItems(from, from_section);
    for (int i = 1; i <= n; ++i) {
        char *name;
        if (Ini_NthItemName(from, from_section, i, &name) != 1)
            continue;
        Ini_GetStringIntoBuffer(from, from_section, name, value, ZELKOR_VALUE_SIZE);
        Ini_PutString(to, to_section, name, value);
    }
}

std::string section_number(long long n, int shift)
{
    std::string out;
    shift_into(std::to_string(n).c_str(), ZELKOR_NAME_SIZE, shift, out);
    return out;
}

// Moves the sections first, first + step, .. last by offset, in the order of the loop that
// Ini_MoveSectionsAsStrings stands for: the last first when the sections stay, else the first first.
int move_run(IniText store, int shift1, long long first, long long last, int step, long long offset, bool keep)
{
    const long long count = (last - first) / step + 1;
    if (count <= 0)
        return 0;
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count) * 2);
    for (long long k = 0; k < count; ++k) {
        const long long current = keep ? last - k * step : first + k * step;
        names.push_back(section_number(current, shift1));
        names.push_back(section_number(current + offset, shift1));
    }
    std::vector<const char *> from, to;
    for (std::size_t i = 0; i < names.size(); i += 2) {
        from.push_back(names[i].c_str());
        to.push_back(names[i + 1].c_str());
    }
    // Nothing moves unless every value of the run fits the buffer it passes through.
    return Ini_MoveSectionsAsStringsIfShorter(store, from.data(), to.data(), static_cast<int>(from.size()),
                                              keep ? 1 : 0, ZELKOR_VALUE_SIZE, ZELKOR_VALUE_SIZE) == 0
               ? 0
               : ZELKOR_REFUSED;
}

}  // namespace

extern "C" {

int Zelkor_key_fits_Ini(int shift1, const char *section, const char *item, const char *value)
{
    std::string s, i, v;
    return shift_key(shift1, section, item, value, s, i, v) ? 1 : 0;
}

int Zelkor_key_Ini(IniText store, int shift0, int shift1, const char *path, int *status,
                   const char *section, const char *item, const char *value)
{
    std::string s, i, v;
    if (!shift_key(shift1, section, item, value, s, i, v))
        return ZELKOR_REFUSED;
    return Ini_PutString(store, s.c_str(), i.c_str(), v.c_str());
}

void Zelkor_read_file_Ini(IniText store, int shift0, int shift1, int shift2, int shift3, const char *path,
                          const char *section, const char *item, int *found, char *buffer, int size)
{
    int result = ZELKOR_REFUSED;
    if (buffer && size > 0)
        buffer[0] = '\0';
    // Reused: callers read many items in a row, on one thread.
    static std::string s, i;
    if (buffer && shift_name(section, shift1, s) && shift_name(item, shift1, i)) {
        result = Ini_GetStringIntoBuffer(store, s.c_str(), i.c_str(), buffer, size);
        if (result == 1 && size > 0)
            unshift_in_place(buffer, shift3);
    }
    if (found)
        *found = result;
}

int Zelkor_delete_section_Ini(IniText store, int shift0, int shift1, const char *path, const char *section,
                              const char *item)
{
    std::string s;
    if (!shift_name(section, shift1, s))
        return ZELKOR_REFUSED;
    return Ini_RemoveSection(store, s.c_str());
}

void Zelkor_copy_ctrls_Ini(int shift0, int shift1, const char *path, int unused, char *source_section,
                           char *target_section)
{
    std::string source, target;
    if (!shift_name(source_section, shift1, source) || !shift_name(target_section, shift1, target))
        return;
    // The caller's buffers hold the shifted names afterwards.
    std::memcpy(source_section, source.data(), source.size());
    std::memcpy(target_section, target.data(), target.size());
    IniText file = Ini_New(1);
    if (!file)
        return;
    if (path)
        zelkor_read_format_file(file, path);
    if (values_fit(file, source_section))
        copy_items(file, source_section, project_store, target_section);
    Ini_Dispose(file);
}

int Zelkor_rename_node_Ini(IniText store, int shift0, int shift1, const char *path, const char *from,
                           const char *to, const char *mode, int step)
{
    if (step == 0 || !store)
        return ZELKOR_REFUSED;
    int first = 0, last = 0;
    if (!from || !zelkor_strict_decimal(from, &first))
        first = 0;
    if (!to || !zelkor_strict_decimal(to, &last))
        last = 0;
    const bool insert = mode && mode[0] == 1;
    return move_run(store, shift1, first, last, step, insert ? step : -static_cast<long long>(step), insert);
}

int Zelkor_move_sections_Ini(IniText store, int shift1, int first, int last, int step, int offset)
{
    if (step == 0 || !store)
        return ZELKOR_REFUSED;
    return move_run(store, shift1, first, last, step, offset, true);
}

}  // extern "C"

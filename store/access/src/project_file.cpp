// Project file format: version mark, block count and name counters, all through the access layer.
#include "project_file.h"

#include "runtime.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern "C" {
IniText project_store = nullptr;
}

namespace {

const char version_section[] = "Zelkor_FileSystemVerion";
const char version_item[] = "FileSystemVerion";
const char count_section[] = "zelkor_ctrl_numbers_section";
const char count_item[] = "zelkor_ctrl_numbers_key";
const char counters_section[] = "zelkor_varieties";

void put(IniText store, const char *section, const char *item, const char *value)
{
    Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section, item, value);
}

// 1 when found; the value (at most size - 1 bytes) in buffer.
int read(IniText store, const char *section, const char *item, char *buffer, int size)
{
    Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section, item,
                         &ini_found_flag, buffer, size);
    return ini_found_flag;
}

int block_count(IniText store)
{
    char text[200];
    int count = 0;
    if (read(store, count_section, count_item, text, 100) == 1 && zelkor_strict_decimal(text, &count))
        return count;
    return 0;
}

// The value a stored counter takes next: a missing one starts at 1, any other length counts as
// missing_as.
int next_value(const char *section, const char *item, int missing_as)
{
    if (!project_store)
        return 0;
    char text[200];
    int next = 1;
    if (read(project_store, section, item, text, 100) == 1)
        next = zelkor_digit_value(text, missing_as) + 1;
    return next;
}

int increment(const char *section, const char *item, int missing_as)
{
    if (!project_store)
        return 0;
    const int next = next_value(section, item, missing_as);
    char out[16];
    std::snprintf(out, sizeof out, "%d", next);
    put(project_store, section, item, out);
    return next;
}

// A section name, as stored (shifted), that names a block: the section of block i for i below the most
// blocks a count can say, written as the writer writes it.
bool names_block_section(const char *stored)
{
    char name[8];
    std::size_t n = 0;
    for (; stored[n] != '\0'; ++n) {
        if (n + 1 >= sizeof name)
            return false;
        name[n] = static_cast<char>(static_cast<unsigned char>(stored[n]) - ini_shift_1);
    }
    name[n] = '\0';
    if (n == 0 || name[0] == '0' || std::strspn(name, "0123456789") != n)
        return false;
    const long number = std::strtol(name, nullptr, 10);
    const long offset = number - ZELKOR_FIRST_BLOCK_SECTION;
    return offset >= 0 && offset % ZELKOR_BLOCK_SECTION_STEP == 0 && offset / ZELKOR_BLOCK_SECTION_STEP < ZELKOR_MAX_BLOCKS;
}

bool holds_block_section(IniText store)
{
    const int sections = Ini_NumberOfSections(store);
    for (int s = 1; s <= sections; ++s) {
        char *name = nullptr;
        if (Ini_NthSectionName(store, s, &name) == 1 && names_block_section(name))
            return true;
    }
    return false;
}

}  // namespace

extern "C" {

int zelkor_project_blocks_complete(IniText store)
{
    char text[200];
    // Without a count the file is a whole project only when it holds no block either: a file cut
    // among its block sections loses the count written after them, and would open as no program.
    if (read(store, count_section, count_item, text, sizeof text) != 1)
        return holds_block_section(store) ? 0 : 1;
    std::size_t digits = std::strspn(text, "0123456789");
    if (digits == 0 || digits > 5 || text[digits] != '\0')
        return 0;
    int count = zelkor_digit_value(text, 0);
    for (int i = 0; i < count; ++i) {
        std::string section = std::to_string(zelkor_block_section(i));
        if (read(store, section.c_str(), "zelkor_control_NO", text, sizeof text) != 1)
            return 0;
    }
    return 1;
}

int zelkor_strict_decimal(const char *text, int *value)
{
    if (!text)
        return 0;
    std::string_view t(text);
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!t.empty() && blank(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && blank(t.back()))
        t.remove_suffix(1);
    if (t.size() > 1 && t.front() == '+' && t[1] != '-')
        t.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    if (t.empty() || ec != std::errc() || end != t.data() + t.size())
        return 0;
    *value = v;
    return 1;
}

int zelkor_digit_value(const char *text, int other_length)
{
    std::size_t n = text ? std::strlen(text) : 0;
    if (n < 1 || n > 5)
        return other_length;
    int value = 0;
    for (std::size_t i = 0; i < n; ++i)
        value = value * 10 + (static_cast<unsigned char>(text[i]) - '0');
    return value;
}

int zelkor_read_format_file(IniText store, const char *path)
{
    return Ini_ReadFromFileUpTo(store, path, zelkor_largest_file_size);
}

void zelkor_report_corrupt_file(const char *path)
{
    std::string text = "您好！此文件已损坏或不是brivale程序文件，无法打开！";
    if (path && *path)
        text += std::string("\n") + path;
    MessageBoxA(nullptr, text.c_str(), "文件打开提示", MB_OK | MB_ICONWARNING);
}

int Zelkor_SetFileSystemVersion(IniText store)
{
    return Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, version_section, version_item,
                          "1");
}

int Zelkor_FileSystemVersion(IniText store)
{
    char text[1000];
    int version = 0;
    if (read(store, version_section, version_item, text, sizeof text) != 1 ||
        !zelkor_strict_decimal(text, &version))
        version = 0;
    if (version == 0)
        MessageBoxA(nullptr, "您好！此文件系统为旧系统，请先运行安装目录下面的升级程序进行升级！！", "文件升级提示",
                    MB_OK | MB_ICONWARNING);
    return version;
}

int zelkor_return_all_ctrl_numbers(const char *path)
{
    return project_store ? block_count(project_store) : 0;
}

int zelkor_return_all_ctrl_numbers_FileHandle(IniText store, const char *path)
{
    return store ? block_count(store) : 0;
}

void zelkor_detect_control_numbers_in_file(void) { increment(count_section, count_item, 0); }

int zelkor_variety_define_com_cn(void) { return increment(counters_section, "zelkor_variety_numbers_com_cn", 1); }

int zelkor_variety_define_for(void) { return increment(counters_section, "zelkor_variety_numbers_key", 1); }

int zelkor_variety_next_com_cn(void) { return next_value(counters_section, "zelkor_variety_numbers_com_cn", 1); }

int zelkor_variety_next_for(void) { return next_value(counters_section, "zelkor_variety_numbers_key", 1); }

}  // extern "C"

#include "upgrade.h"

#include "fs_name.h"
#include "ini_access.h"
#include "project_file.h"
#include "read_file.h"
#include "runtime.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace fileupgrade {

namespace {

constexpr int value_buffer_size = 1000000;
constexpr int version_buffer_size = 1000;
const char *const message_title = "文件升级提示";

struct StoreDeleter {
    void operator()(IniStruct *store) const { Ini_Dispose(store); }
};
using Store = std::unique_ptr<IniStruct, StoreDeleter>;

bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// One line of the older format: blank, a comment, a section header, or an item of a section.
bool well_formed(std::string_view line, bool in_section)
{
    std::string_view text = trimmed(line);
    if (text.empty() || text.front() == ';')
        return true;
    if (text.front() == '[')
        return text.size() > 2 && text.back() == ']' && !trimmed(text.substr(1, text.size() - 2)).empty();
    std::size_t at = text.find('=');
    return in_section && at != std::string_view::npos && !trimmed(text.substr(0, at)).empty() &&
           !trimmed(text.substr(at + 1)).empty();
}

// Feeds the store line by line and notes any line the store would have to drop or cut.
struct CheckedLines {
    LineFile lines;
    bool in_section = false;
    bool malformed = false;
};

int read_checked_line(void *data, char *line, int *end_of_input, int *line_number)
{
    auto *source = static_cast<CheckedLines *>(data);
    // Room for one byte more than the store keeps, to see a line that would be cut.
    char text[INI_MAX_LINE_LENGTH + 2];
    int rc = LineFile_Read(source->lines, text, sizeof text, end_of_input);
    if (rc < 0 || *end_of_input)
        return rc;
    std::string_view view(text);
    if (view.size() > INI_MAX_LINE_LENGTH || !well_formed(view, source->in_section))
        source->malformed = true;
    if (trimmed(view).starts_with('['))
        source->in_section = true;
    std::memcpy(line, text, std::min<std::size_t>(view.size(), INI_MAX_LINE_LENGTH));
    line[std::min<std::size_t>(view.size(), INI_MAX_LINE_LENGTH)] = '\0';
    *line_number = LineFile_NumLinesRead(source->lines);
    return 0;
}

Outcome read_source(const char *path, IniText store)
{
    off_t size = 0;
    FILE *file = fsname::fopen_regular(path, &size);
    if (!file)
        return Outcome::CannotRead;
    if (size > largest_upgraded_file) {
        std::fclose(file);
        return Outcome::TooLarge;
    }
    CheckedLines source{LineFile_New(LineFile_ReadFromFile, file)};
    int rc = source.lines ? Ini_ReadGeneric(store, read_checked_line, &source) : INI_ERR_NO_MEMORY;
    if (source.lines)
        LineFile_Dispose(source.lines);
    bool read_error = std::ferror(file);
    std::fclose(file);
    if (rc < 0 || read_error)
        return Outcome::CannotRead;
    return source.malformed ? Outcome::NotOlderFormat : Outcome::Upgraded;
}

int item_count(IniText store)
{
    int total = 0;
    int sections = Ini_NumberOfSections(store);
    for (int s = 1; s <= sections; ++s) {
        char *section;
        if (Ini_NthSectionName(store, s, &section) == 1)
            total += Ini_NumberOfItems(store, section);
    }
    return total;
}

// Copies every item of the source store, names as stored, values as the reader library gives them.
Outcome copy_items(const char *path, IniText source, IniText target)
{
    // Not cleared first: the reader empties it on every call, and clearing a megabyte per file
    // was most of an upgrade's time. Kept from file to file: under the sanitizers, mapping and
    // releasing it was a third of each file's upgrade.
    thread_local const auto value = std::make_unique_for_overwrite<char[]>(value_buffer_size);
    unsigned char flag = 0;
    int sections = Ini_NumberOfSections(source);
    for (int s = 1; s <= sections; ++s) {
        char *section;
        if (Ini_NthSectionName(source, s, &section) != 1)
            return Outcome::ItemUnreadable;
        int items = Ini_NumberOfItems(source, section);
        for (int i = 1; i <= items; ++i) {
            char *item;
            if (Ini_NthItemName(source, section, i, &item) != 1)
                return Outcome::ItemUnreadable;
            // A failed read must never leave the previous item's value to be written.
            if (Zelkor_read_file(0, 0, 0, 0, path, section, item, &flag, value.get(), value_buffer_size) !=
                ZELKOR_READ_FOUND)
                return Outcome::ItemUnreadable;
            if (Ini_PutString(target, section, item, value.get()) < 0)
                return Outcome::CannotWrite;
        }
    }
    // Two sections or items of the same name would have been merged into one.
    return item_count(target) == item_count(source) ? Outcome::Upgraded : Outcome::NotOlderFormat;
}

// A library file starts with its header section "0"; a project has none, and is damaged when it
// lacks a block its count names, or holds blocks but no count (cut among its block sections).
bool damaged_project(IniText store)
{
    const char header[] = {static_cast<char>('0' + ini_shift_1), '\0'};
    return Ini_SectionExists(store, header) != 1 && !zelkor_project_blocks_complete(store);
}

}  // namespace

int Zelkor_FileSystemVersion(IniText store)
{
    char text[version_buffer_size];
    int found = 0;
    int version = 0;
    Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "Zelkor_FileSystemVerion",
                         "FileSystemVerion", &found, text, sizeof text);
    if (found != 1 || !StrToInt(text, &version))
        version = 0;
    if (version != 0)
        MessageBoxA(nullptr, "您好！此文件系统为最新版本，不用再次升级，谢谢！！", message_title,
                    MB_OK | MB_ICONWARNING);
    return version;
}

Outcome upgrade_file(const char *path)
{
    Store source(Ini_NewOlderRelease(1));
    Store target(Ini_NewOlderRelease(1));
    if (!source || !target)
        return Outcome::CannotRead;
    if (Outcome read = read_source(path, source.get()); read != Outcome::Upgraded)
        return read;
    // A file cut inside a value or after a value's first piece still reads as a store; upgraded,
    // it would carry the damaged value on as a current one.
    if (int whole = Ini_FileEndsWhole(path); whole != 1)
        return whole < 0 ? Outcome::CannotRead : Outcome::CutShort;
    if (fileupgrade::Zelkor_FileSystemVersion(source.get()) != 0)
        return Outcome::AlreadyNewest;
    if (damaged_project(source.get()))
        return Outcome::NotOlderFormat;
    if (Outcome copied = copy_items(path, source.get(), target.get()); copied != Outcome::Upgraded)
        return copied;
    source.reset();
    if (Zelkor_key_Ini(target.get(), ini_shift_0, ini_shift_1, "", &ini_write_status, "Zelkor_FileSystemVerion",
                       "FileSystemVerion", "1") != 0)
        return Outcome::CannotWrite;
    // The store writes a temporary file beside the target and renames it over the target.
    return Ini_WriteToFile(target.get(), path) == 0 ? Outcome::Upgraded : Outcome::CannotWrite;
}

const char *failure_message(Outcome outcome)
{
    switch (outcome) {
    case Outcome::CannotRead:
        return "您好！此文件无法读取，文件没有改动，谢谢！";
    case Outcome::NotOlderFormat:
        return "您好！此文件已损坏或不是工程文件，无法升级，文件没有改动，谢谢！";
    case Outcome::CutShort:
        return "您好！此文件不完整（结尾已被截断），无法升级，文件没有改动，谢谢！";
    case Outcome::ItemUnreadable:
        return "您好！此文件的内容无法完整读取，没有升级，文件没有改动，谢谢！";
    case Outcome::CannotWrite:
        return "您好！升级后的文件无法写入，文件没有改动，谢谢！";
    case Outcome::TooLarge:
        return "您好！此文件超过16MB，太大，无法升级，文件没有改动，谢谢！";
    case Outcome::Upgraded:
    case Outcome::AlreadyNewest:
        break;
    }
    return nullptr;
}

}  // namespace fileupgrade

#include "pathsplit.h"

#include <cstring>
#include <string_view>

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// GBK trail bytes can be 0x5C ("\"), so a separator only counts where a character starts.
std::string_view::size_type last_separator(std::string_view path)
{
    std::string_view::size_type found = std::string_view::npos;
    for (std::string_view::size_type i = 0; i < path.size(); ++i) {
        auto byte = static_cast<unsigned char>(path[i]);
        if (byte >= 0x81 && byte <= 0xFE && i + 1 < path.size()) {
            ++i;
            continue;
        }
        if (is_separator(path[i]))
            found = i;
    }
    return found;
}

// Takes the last component off the path: returns it and leaves the rest in path.
std::string_view take_last(std::string_view &path)
{
    auto cut = last_separator(path);
    if (cut == std::string_view::npos) {
        auto all = path;
        path = {};
        return all;
    }
    auto last = path.substr(cut + 1);
    path = path.substr(0, cut);
    return last;
}

void copy_out(std::string_view text, char *buffer, long size)
{
    if (buffer == nullptr || size <= 0)
        return;
    auto count = text.size() >= static_cast<std::size_t>(size) ? static_cast<std::size_t>(size - 1) : text.size();
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
}

} // namespace

extern "C" void Pathsplit(const char *zelkor_input_path, char *zelkor_directory_name_1,
                          char *zelkor_directory_name_2, char *zelkor_file_name, long len, long len2, long len3)
{
    std::string_view rest = zelkor_input_path ? zelkor_input_path : "";
    auto file = take_last(rest);
    auto folder2 = take_last(rest);
    auto folder1 = take_last(rest);
    copy_out(folder1, zelkor_directory_name_1, len);
    copy_out(folder2, zelkor_directory_name_2, len2);
    copy_out(file, zelkor_file_name, len3);
}

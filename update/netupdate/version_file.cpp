#include "version_file.h"

#include "ini_access.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace netupdate {

std::string version_value(IniText store, VersionItem which)
{
    std::vector<char> buffer(version_value_size);
    int found = 0;
    Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", which.section, which.item,
                         &found, buffer.data(), version_value_size);
    return found == 1 ? std::string(buffer.data()) : std::string();
}

double version_text_number(const std::string &text)
{
    const char *first = text.c_str();
    const char *last = first + text.size();
    while (first < last && (*first == ' ' || (*first >= '\t' && *first <= '\r')))
        ++first;
    bool negative = false;
    if (first < last && (*first == '+' || *first == '-')) {
        negative = *first == '-';
        ++first;
    }
    // from_chars reads no sign of its own here, and never "inf" or "nan" as a number we keep.
    if (first == last || *first == '+' || *first == '-')
        return 0;
    double value = 0;
    if (std::from_chars(first, last, value, std::chars_format::general).ec != std::errc() || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

double version_number(IniText store) { return version_text_number(version_value(store, version_number_item)); }

std::optional<long long> stated_installer_size(IniText store, long long ceiling)
{
    std::string text = version_value(store, installer_size_item);
    long long size = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || size < 1 || size > ceiling)
        return std::nullopt;
    return size;
}

long long installer_size(IniText store, long long ceiling)
{
    return stated_installer_size(store, ceiling).value_or(ceiling);
}

int put_version_value(IniText store, VersionItem which, const std::string &value)
{
    return Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, which.section, which.item,
                          value.c_str());
}

}  // namespace netupdate

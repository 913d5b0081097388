// The version files of the updater: INI text whose names and values are shifted like the project
// file's. The local one ("version.dll") names the installed version; the remote one also names the
// installer's address, its SHA-256 digest and the text shown to the user.
#pragma once

#include "ini.h"

#include <optional>
#include <string>

namespace netupdate {

inline constexpr const char *local_version_file = "version.dll";
inline constexpr const char *remote_version_file = "20070928_7c3e9b12d08f6a45e7b2Qm8TpLw5Zr1Y.jpg";
inline constexpr const char *remote_version_path =
    "/down/product/brivale/picture/20070928_7c3e9b12d08f6a45e7b2Qm8TpLw5Zr1Y.jpg";

struct VersionItem {
    const char *section;
    const char *item;
};
inline constexpr VersionItem version_number_item{"Zelkor_FileSystemVerion", "FileSystemVerion"};
inline constexpr VersionItem installer_address_item{"Zelkor_NewVersionFilePath", "NewVersionFilePath"};
inline constexpr VersionItem message_item{"Zelkor_NewVerionFileCommend", "NewVerionFileCommend"};
// Lowercase hexadecimal SHA-256 of the installer, so that it is checked before it is offered.
inline constexpr VersionItem installer_digest_item{"Zelkor_NewVersionFileSha256", "NewVersionFileSha256"};
// Size of the installer in bytes (decimal), so that a download stops as soon as it runs past it.
// Older version files do not name it.
inline constexpr VersionItem installer_size_item{"Zelkor_NewVersionFileSize", "NewVersionFileSize"};

// Values are read with a limit of 1,000 bytes (at most 999 characters).
inline constexpr int version_value_size = 1000;

// The value of an item, un-shifted; "" when missing.
std::string version_value(IniText store, VersionItem which);

// A decimal number as the C library's decimal-to-floating conversion reads the start of a text
// (leading blanks, sign, digits, point, exponent), but always with "." as the point whatever the
// locale. Empty, non-numeric, infinite and NaN texts give 0.
double version_text_number(const std::string &text);

// The installer size a store names: a plain decimal number of bytes from 1 to ceiling; nothing
// when it is missing, not such a number or out of range.
std::optional<long long> stated_installer_size(IniText store, long long ceiling);
// The same, the ceiling where none is stated.
long long installer_size(IniText store, long long ceiling);

// The version number of a store; 0 when missing or not a number.
double version_number(IniText store);

// Puts an item, shifted (used by the release tool and the tests).
int put_version_value(IniText store, VersionItem which, const std::string &value);

}  // namespace netupdate

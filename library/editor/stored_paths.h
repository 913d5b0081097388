// Paths a user library stores (icon, help document, design tool) in the short form built from a
// chosen file.
#pragma once

#include <string>

namespace library_paths {

// Byte limits of each part the editor keeps: icon and design tool, help document.
inline constexpr long tool_part_limit = 259;
inline constexpr long help_part_limit = 999;

// Folder above the file's folder, the file's folder and the file name, joined by "\"; with a
// leading "\" when `leading_separator` (icon and design tool), without it for a help document.
std::string short_form(const std::string &full_path, bool leading_separator, long part_limit);

}  // namespace library_paths

#include "stored_paths.h"

#include <vector>

#include "pathsplit.h"

namespace library_paths {

std::string short_form(const std::string &full_path, bool leading_separator, long part_limit)
{
    std::vector<char> folder1(part_limit + 1), folder2(part_limit + 1), file(part_limit + 1);
    Pathsplit(full_path.c_str(), folder1.data(), folder2.data(), file.data(), part_limit + 1, part_limit + 1,
              part_limit + 1);
    std::string joined = std::string(folder1.data()) + "\\" + folder2.data() + "\\" + file.data();
    return leading_separator ? "\\" + joined : joined;
}

}  // namespace library_paths

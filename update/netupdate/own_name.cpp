#include "own_name.h"

#include "fs_name.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace netupdate {

bool clear_own_name(const std::string &path, mode_t kind)
{
    struct stat at {};
    if (fsname::lstat(path, &at) != 0 || (at.st_mode & S_IFMT) == kind || S_ISREG(at.st_mode))
        return false;
    std::error_code error;
    // A folder goes only when empty; a link goes itself, never what it leads to.
    return std::filesystem::remove(fsname::path(path), error);
}

}  // namespace netupdate

// The updater's own names (its lock file, its download folder) are never gone through: what stands
// at one that is not of the kind the updater keeps there gives way when it holds nothing (a link,
// a FIFO, a socket, a device, an empty folder); a file or a folder with something in it stays, and
// the name cannot be used.
#pragma once

#include <sys/types.h>

#include <string>

namespace netupdate {

// kind: S_IFREG or S_IFDIR. True when something else stood at path and has been removed.
bool clear_own_name(const std::string &path, mode_t kind);

}  // namespace netupdate

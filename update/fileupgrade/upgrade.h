// Bringing a project or library file of the older format up to the current one: every item is
// copied through the outside reader library into a new store, the version mark is added and the
// result replaces the file in one step. The file is never replaced by a store that lost an item.
#pragma once

#include "ini.h"

namespace fileupgrade {

enum class Outcome {
    Upgraded,
    AlreadyNewest,   // the version mark is a non-zero whole number; its message has been shown
    CannotRead,      // the file cannot be opened or read
    NotOlderFormat,  // lines that are neither section, item, comment nor blank; items that collide; or a
                     // project lacking a block its count names, or holding blocks but no count
    CutShort,        // the file does not end with the blank line that closes its last section
    ItemUnreadable,  // the reader library could not deliver an item whole
    CannotWrite,
    TooLarge,        // over largest_upgraded_file: refused unread
};

// The upgrade holds the file three times over as stores (its own, the reader library's and the new
// one), some 6 times its size for a usual project and up to 25 times for one of tiny items; a
// larger file than this (far more than any 8051 program needs) is refused, so that it takes a few
// hundred megabytes at most.
inline constexpr long long largest_upgraded_file = 16LL * 1024 * 1024;

// The version mark of a store as a whole number: 0 when missing or not a whole number. When not 0
// it first tells the user that the file needs no upgrade.
int Zelkor_FileSystemVersion(IniText store);

// The whole upgrade of the file at path; shows only the already-newest message.
Outcome upgrade_file(const char *path);

// The message box text for an outcome that is a failure; nullptr for the others.
const char *failure_message(Outcome outcome);

}  // namespace fileupgrade

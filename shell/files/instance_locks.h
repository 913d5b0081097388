// What one running brivale holds so that the others see it: a slot (where its windows sit), a
// claim on the project file it has open, and, for the length of one write, the settings writers'
// lock or the lock of the project file being saved. Every one of them ends with the process.
#pragma once

#include <string>

namespace instance_locks {

// The slot of this instance, the first one free; 0 (the first windows' place) when no lock can be
// had. Held until released.
int claim_slot();
void release_slot();

// A shared claim on the open project file, taken again after every write (a new file stands in
// the old one's place then); released when the project is closed.
void claim_project(const std::string &path);
void release_project_claim();
// Another instance has the file open: a claim of its own is on it.
bool project_open_elsewhere(const std::string &path);

// How long a write waits for another instance's write to end.
inline constexpr int write_wait_ms = 10000;

// Held while an instance writes the settings file, from its re-reading to its replacement. Only a
// process that may write the program's files can hold it. A lock file that cannot be had at all
// (a link or no plain file at its name, a program folder this user cannot write, a file system
// without locks) holds nothing, and the write goes on as without other instances.
// A byte of the program's own lock file, held until the end of the scope.
class HeldByte {
public:
    HeldByte() = default;
    ~HeldByte();
    HeldByte(const HeldByte &) = delete;
    HeldByte &operator=(const HeldByte &) = delete;
    // Another instance held it past the wait.
    bool busy() const { return busy_; }

protected:
    int fd_ = -1;
    bool busy_ = false;
};

class SettingsWrite : public HeldByte {
public:
    SettingsWrite();
};

// Held while an instance checks the project file for changes made elsewhere and writes it, so a
// second save waits for the first and then finds the file changed. It stands for the file at the
// name (the one a link leads to) and is held in the program's own lock file, as the settings
// writers' lock is. A name that leads to no plain file holds nothing.
class ProjectSave : public HeldByte {
public:
    explicit ProjectSave(const std::string &path);
};

}  // namespace instance_locks

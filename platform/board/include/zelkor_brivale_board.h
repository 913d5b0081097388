// Stand-in for the board library: builds the board project and leaves the HEX image as "2.hex"
// in the current directory.
#pragma once

#ifdef __cplusplus
#include <chrono>
#include <string>
#include <vector>
extern "C" {
#endif

// Runs the build command named in "board_build.txt" in the program directory, in the current
// directory. 0 when the build succeeded and "2.hex" is there; negative otherwise, and then no
// "2.hex" is left.
int Zelkor_arm_board(void);

#ifdef __cplusplus
}

namespace zelkor_board {

enum Result {
    kBuilt = 0,
    kNoSetting = -1,      // no settings file, or no command in it
    kCannotStart = -2,    // the program could not be started
    kFailed = -3,         // the build ended with a non-zero status or a signal
    kTimedOut = -4,       // the build ran past the limit and was stopped
    kNoHex = -5,          // the build succeeded but left no "2.hex"
    kNotGbk = -6,         // a line of the settings file is no GBK text: nothing was started
    kTooLarge = -7,       // the settings file is larger than any command: nothing was started
};

inline constexpr const char *kSettingsFile = "board_build.txt";
inline constexpr const char *kHexFile = "2.hex";
inline constexpr std::chrono::seconds kTimeLimit{600};
// The largest settings file read, in bytes: the longest argument Linux takes, far more than a
// build command needs.
inline constexpr long kSettingsLimit = 128 * 1024;

// The arguments of the build command: one per line, blank lines and lines starting with "#"
// left out, a final carriage return dropped.
std::vector<std::string> parse_build_command(const std::string &settingsText);

// The number (from 1) of the first argument line that is no GBK text (a file saved as UTF-8 by
// another editor), 0 when there is none.
int first_line_not_gbk(const std::string &settingsText);

// What Zelkor_arm_board does, with the settings file and the time limit given.
Result build_board_project(const std::string &settingsPath, std::chrono::milliseconds limit);

// Why the last build could not use its settings file, for the user (GBK, naming the file and the
// line); "" when it could.
std::string last_settings_problem();

}  // namespace zelkor_board
#endif

// The version check of the online updater, run once on a worker thread: compare the installed
// version with the server's, offer the newer one, download and check the installer, offer to start it.
#pragma once

#include <atomic>
#include <string>

namespace netupdate {

struct UpdateSettings {
    std::string server;           // base address (scheme and host); empty: nothing is fetched
    std::string public_key;       // the maker's Ed25519 public key, 64 hexadecimal digits
    std::string developer_site;   // opened from the tray menu and the pictures
    std::string customiser_site;
};

inline constexpr const char *settings_file = "netupdate.ini";

// Reads the settings file of the program directory; missing file or items give empty settings.
UpdateSettings load_settings(const std::string &program_dir);

// How one check ended.
enum class CheckEnd {
    NotConfigured,       // no server address, or no valid public key
    NoVersionFile,       // the version file or its signature could not be downloaded
    BadSignature,        // the version file is not signed by the maker's key (told to the user)
    NotNewer,
    Declined,            // anything but Yes in the first box
    NoInstaller,         // the installer could not be downloaded, or its address is not http(s) (told)
    InstallerRejected,   // the installer does not match its digest (told to the user; deleted)
    Deferred,            // No in the second box
    StartFailed,         // the installer could not be started (told); version.dll stays as it was
    InstallFailed,       // the installer ended with a failure (told); version.dll is as it was before
    Started,             // the installer ran to a good end
    Cancelled,           // the program is ending
};

// An installer whose size the version file does not state has this long to arrive (its size
// limit alone, at a slow line's pace, would let a server hold the check for a day and a half).
inline constexpr long long unsized_installer_deadline_ms = 10 * 60 * 1000;

struct CheckContext {
    std::string program_dir;
    UpdateSettings settings;
    const std::atomic<bool> *cancel = nullptr;
    long long unsized_installer_deadline = unsized_installer_deadline_ms;
};

CheckEnd run_version_check(const CheckContext &context);

// Texts of the two checks that fail loudly.
extern const char *const signature_failure_text;
extern const char *const installer_failure_text;
extern const char *const check_failure_title;
// After the user said Yes, a failed installer download is told too.
extern const char *const download_failure_text;
extern const char *const download_failure_title;
// An installer that cannot start or that ends with a failure is told too.
extern const char *const install_failure_text;
extern const char *const install_failure_title;

}  // namespace netupdate

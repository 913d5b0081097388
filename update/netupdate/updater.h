// The online updater program: a hidden panel with the quit timer, the tray icon with its menu, and
// the version check on a worker thread.
#pragma once

#include "check.h"

// Held by the running updater (an advisory lock, gone with the process), so that every start of
// brivale does not add one more.
inline constexpr const char *netupdate_lock_file = "netupdate.lock";

// After the run-time is up: loads the panel, installs the tray icon and schedules the check.
// 0; 1 when another updater is running already (nothing is done); -1 when the panel cannot be loaded.
int netupdate_start();
// After the event loop: removes the tray icon, lets a running check end, discards the panel.
// False when the check did not end in time (the program then must not wait for it).
bool netupdate_finish();

int netupdate_panel();
int netupdate_tray_icon();
// How the last check ended (for the log and the tests); meaningful once the quit timer is enabled.
netupdate::CheckEnd netupdate_last_check();

// Start-up and shut-down shared by the USB test tools: one panel, loaded from a resource file in
// the current directory.
#pragma once

// Loads panel 1 of the resource file named relative to the current directory; its close box ends
// the program. Negative on failure.
int LoadToolPanel(const char *resourceFile);

// The whole program: initialise the run-time, load the panel, show it, run the event loop,
// discard the panel. 0 at the end, -1 when the run-time or the panel cannot be had.
int RunToolProgram(int argc, char *argv[], const char *resourceFile);

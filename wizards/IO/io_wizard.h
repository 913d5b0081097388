// The pin-function wizard: one ring per pin, the pin-select registers as C text.
#pragma once

// Opens the panel as the program starts it (with the choices of the last run). -1 on failure.
int io_open(int argc, char *argv[]);

// The file that keeps the panel's values between runs, in the current directory.
inline constexpr const char *kIoStateFile = "io.inf";

// What the timer 2 baud-rate wizard writes.
#pragma once

#include <string>

// The serial port set-up with timer 2 reloaded from the four hexadecimal digits of the reload
// value, high byte first ("FFDC").
std::string t2_baud_text(const std::string &reload);

#pragma once

#include "wizard_frame.h"

// Opens the c51_pins program's panel (its callbacks are bound by name): the panel handle, or -1.
int c51_pins_open(int argc, char *argv[]);

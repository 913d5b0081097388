#pragma once

#include "wizard_frame.h"

// Opens the lcd_fonttab program's panel (its callbacks are bound by name): the panel handle, or -1.
int lcd_fonttab_open(int argc, char *argv[]);

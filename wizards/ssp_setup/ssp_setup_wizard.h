#pragma once

#include "wizard_frame.h"

// Opens the ssp_setup program's panel (its callbacks are bound by name): the panel handle, or -1.
int ssp_setup_open(int argc, char *argv[]);

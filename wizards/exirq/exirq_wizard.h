#pragma once

#include "wizard_frame.h"

// Opens the exirq program's panel (its callbacks are bound by name): the panel handle, or -1.
int exirq_open(int argc, char *argv[]);

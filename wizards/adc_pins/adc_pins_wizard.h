#pragma once

#include "wizard_frame.h"

// Opens the adc_pins program's panel (its callbacks are bound by name): the panel handle, or -1.
int adc_pins_open(int argc, char *argv[]);

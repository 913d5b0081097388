#pragma once

#include "wizard_frame.h"

// The c51_pins program's panel; its callbacks are bound by name when it loads.
extern const WizardPanel c51_pins_wizard;

// Puts the pins into the seven rings and selects each ring's starting pin. Runs once after the
// panel is loaded.
void c51_pins_fill_rings(int panel);

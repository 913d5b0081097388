#pragma once

#include "wizard_frame.h"

// The lcd_fonttab program's panel; its callbacks are bound by name when it loads.
extern const WizardPanel lcd_fonttab_wizard;

#pragma once

#include "wizard_frame.h"

// The adc_pins program's panel; its callbacks are bound by name when it loads.
extern const WizardPanel adc_pins_wizard;

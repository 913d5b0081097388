#pragma once

#include "wizard_frame.h"

// The exirq program's panel; its callbacks are bound by name when it loads.
extern const WizardPanel exirq_wizard;

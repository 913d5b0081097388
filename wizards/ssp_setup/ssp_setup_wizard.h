#pragma once

#include "wizard_frame.h"

// The ssp_setup program's panel; its callbacks are bound by name when it loads.
extern const WizardPanel ssp_setup_wizard;

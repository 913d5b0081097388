// The upgrader's one panel.
#pragma once

// Loads the panel from the program directory; its close box ends the program as quit does.
// Negative on failure.
int fileupgrade_load_panel();

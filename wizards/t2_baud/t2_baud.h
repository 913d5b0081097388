// The timer 2 baud-rate wizard.
#pragma once

// Opens the panel as the program starts it. -1 on failure.
int t2_baud_open(int argc, char *argv[]);

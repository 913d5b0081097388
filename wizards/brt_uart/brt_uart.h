// The baud-rate generator wizard.
#pragma once

// Opens the panel as the program starts it. -1 on failure.
int brt_uart_open(int argc, char *argv[]);

#include "brt_uart.h"
#include "wizard_frame.h"

int main(int argc, char *argv[]) { return wizard_main(argc, argv, brt_uart_open); }

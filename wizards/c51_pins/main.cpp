#include "c51_pins_wizard.h"

int main(int argc, char *argv[]) { return wizard_main(argc, argv, c51_pins_open); }

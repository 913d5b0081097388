#include "adc_pins_wizard.h"

int main(int argc, char *argv[]) { return wizard_main(argc, argv, adc_pins_open); }

#include "ssp_setup_wizard.h"

int main(int argc, char *argv[]) { return wizard_main(argc, argv, ssp_setup_open); }

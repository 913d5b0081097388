#include "io_wizard.h"
#include "wizard_frame.h"

int main(int argc, char *argv[]) { return wizard_main(argc, argv, io_open); }

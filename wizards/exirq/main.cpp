#include "exirq_wizard.h"

int main(int argc, char *argv[]) { return wizard_main(argc, argv, exirq_open); }

#include "lcd_fonttab_wizard.h"

int main(int argc, char *argv[]) { return wizard_main(argc, argv, lcd_fonttab_open); }

#include "c51_pins_wizard.h"

int main(int argc, char *argv[])
{
    int panel = wizard_open(argc, argv, c51_pins_wizard);
    if (panel < 0) return -1;
    c51_pins_fill_rings(panel);
    return wizard_run(panel);
}

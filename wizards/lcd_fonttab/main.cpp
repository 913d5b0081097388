#include "lcd_fonttab_wizard.h"

int main(int argc, char *argv[])
{
    int panel = wizard_open(argc, argv, lcd_fonttab_wizard);
    return panel < 0 ? -1 : wizard_run(panel);
}

#include "ssp_setup_wizard.h"

int main(int argc, char *argv[])
{
    int panel = wizard_open(argc, argv, ssp_setup_wizard);
    return panel < 0 ? -1 : wizard_run(panel);
}

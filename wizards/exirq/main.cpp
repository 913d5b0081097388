#include "exirq_wizard.h"

int main(int argc, char *argv[])
{
    int panel = wizard_open(argc, argv, exirq_wizard);
    return panel < 0 ? -1 : wizard_run(panel);
}

#include "pin_wizard.h"
#include "wizard_frame.h"

int main(int argc, char *argv[])
{
    return wizard_main(argc, argv, [](int argc, char *argv[]) { return pin_wizard_open(kPinLevel, argc, argv); });
}

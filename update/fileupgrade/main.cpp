#include "panel.h"
#include "runtime.h"

int main(int argc, char *argv[])
{
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0)
        return -1;
    int panel = fileupgrade_load_panel();
    if (panel < 0)
        return -1;
    DisplayPanel(panel);
    RunUserInterface();
    DiscardPanel(panel);
    return 0;
}

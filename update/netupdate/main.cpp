#include "runtime.h"
#include "updater.h"

#include <cstdlib>

int main(int argc, char *argv[])
{
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0)
        return -1;
    if (netupdate_start() < 0)
        return -1;
    RunUserInterface();
    // A check still busy in a network transfer is not waited for any longer.
    if (!netupdate_finish())
        std::_Exit(0);
    return 0;
}

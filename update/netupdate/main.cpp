#include "runtime.h"
#include "updater.h"

#include <cstdlib>

int main(int argc, char *argv[])
{
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0)
        return -1;
    int started = netupdate_start();
    if (started < 0)
        return -1;
    if (started > 0)
        return 0;  // another updater is at work
    RunUserInterface();
    // A check still busy in a network transfer is not waited for any longer.
    if (!netupdate_finish())
        std::_Exit(0);
    return 0;
}

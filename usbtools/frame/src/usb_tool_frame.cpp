#include "usb_tool_frame.h"

#include "runtime.h"

#include <string>

#include <unistd.h>

int LoadToolPanel(const char *resourceFile)
{
    // The run-time would look in the program directory first; these tools use the current one only.
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return RT_ERR_FILE;
    return LoadPanel(0, (std::string(cwd) + "/" + resourceFile).c_str(), 1);
}

int RunToolProgram(int argc, char *argv[], const char *resourceFile)
{
    (void)argc;
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return -1;
    int panel = LoadToolPanel(resourceFile);
    if (panel < 0) return -1;
    DisplayPanel(panel);
    RunUserInterface();
    DiscardPanel(panel);
    return 0;
}

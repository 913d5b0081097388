#include "usb_tool_frame.h"

#include "fs_name.h"
#include "runtime.h"

#include <string>

int LoadToolPanel(const char *resourceFile)
{
    // The run-time would look in the program directory first; these tools use the current one only.
    auto cwd = fsname::current_dir();
    if (!cwd) {
        std::error_code error;
        auto here = std::filesystem::current_path(error);
        MessageBoxA(nullptr, fsname::refusal_fs(error ? std::string() : here.native()).c_str(), "brivale", MB_OK | MB_ICONERROR);
        return RT_ERR_FILE;
    }
    return LoadPanel(0, (*cwd + "/" + resourceFile).c_str(), 1);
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

#include "usb_tool_frame.h"

#include "fs_name.h"
#include "runtime.h"

#include <string>

namespace {

// The panels have no close callback of their own: the close box ends the program as quit does.
int close_box_quits(int panel, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event == EVENT_CLOSE) QuitUserInterface(0);
    return 0;
}

}  // namespace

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
    int panel = LoadPanel(0, (*cwd + "/" + resourceFile).c_str(), 1);
    if (panel > 0) InstallPanelCallback(panel, close_box_quits, nullptr);
    return panel;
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

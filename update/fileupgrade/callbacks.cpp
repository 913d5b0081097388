// The upgrader's panel: choosing a file runs the whole upgrade while the panel is dimmed.
#include "panel.h"

#include "fileupgrade_uir.h"
#include "runtime.h"
#include "upgrade.h"

namespace {
const char *const message_title = "文件升级提示";

// The panel has no close callback of its own.
int close_box_quits(int, int event, void *, int, int)
{
    if (event == EVENT_CLOSE)
        QuitUserInterface(0);
    return 0;
}
}  // namespace

int fileupgrade_load_panel()
{
    int panel = LoadPanel(0, "fileupgrade.uir", PANEL);
    if (panel > 0)
        InstallPanelCallback(panel, close_box_quits, nullptr);
    return panel;
}

int Zelkor_SelectFile_CallBack(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT)
        return 0;
    char directory[MAX_PATHNAME_LEN];
    char path[MAX_PATHNAME_LEN] = "";
    GetProjectDir(directory);
    if (FileSelectPopup(directory, "*.vlx", "*.vlx;*.vlxlib;*.*", "请选择待升级文件：", VAL_LOAD_BUTTON, 0, 0, 1, 1,
                        path) != VAL_EXISTING_FILE_SELECTED)
        return 0;
    SetPanelAttribute(panel, ATTR_DIMMED, 1);
    fileupgrade::Outcome outcome = fileupgrade::upgrade_file(path);
    SetPanelAttribute(panel, ATTR_DIMMED, 0);
    if (outcome == fileupgrade::Outcome::Upgraded)
        MessageBoxA(nullptr, "恭喜您！文件升级成功！", message_title, MB_OK | MB_ICONWARNING);
    else if (const char *message = fileupgrade::failure_message(outcome))
        MessageBoxA(nullptr, message, message_title, MB_OK | MB_ICONWARNING);
    return 0;
}
RT_CALLBACK(Zelkor_SelectFile_CallBack);

int Zelkor_StartUpdate_CallBack(int, int, int, void *, int, int) { return 0; }
RT_CALLBACK(Zelkor_StartUpdate_CallBack);

int quit(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        QuitUserInterface(0);
    return 0;
}
RT_CALLBACK(quit);

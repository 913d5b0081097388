#include "compiler_launcher.h"

#include "compiler_uir.h"
#include "runtime.h"
#include "zelkor_brivale_board.h"

#include <string>

int quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event == EVENT_COMMIT) QuitUserInterface(0);
    return 0;
}
RT_CALLBACK(quit);

namespace {

const char kBuildOutput[] = "2.hex";

// Asks where the HEX image goes and copies it there; false when it could not be written. A file
// that is there is replaced only when the user agrees; else the pop-up asks again (it has no
// Cancel), in the folder just chosen.
bool save_hex()
{
    static char target[10000];
    char folder[MAX_PATHNAME_LEN] = "c:\\";
    for (;;) {
        const int chosen = FileSelectPopup(folder, "zelkor.hex", ".hex", "brivale-请选择保存HEX文件的路径",
                                           VAL_SAVE_BUTTON, 0, 0, 0, 1, target);
        if (chosen == VAL_NO_FILE_SELECTED) return false;
        if (chosen != VAL_EXISTING_FILE_SELECTED ||
            MessageBoxA(nullptr, kReplaceText, kNoHexCaption, MB_YESNO | MB_ICONWARNING) == IDYES)
            break;
        SplitPath(target, nullptr, folder, nullptr);
    }
    // An existing target is replaced by the copy itself, only once the new image is complete, so
    // a failed copy leaves the user's old file as it was.
    if (CVI_CopyFile(kBuildOutput, target) != 0) return false;
    CVI_DeleteFile(kBuildOutput);
    return true;
}

}  // namespace

int compiler_main(int argc, char *argv[])
{
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return -1;
    int panel = LoadPanel(0, "compiler.uir", PANEL);
    if (panel < 0) return -1;
    DisplayPanel(panel);
    ProcessDrawEvents();  // the waiting text is up before the build takes the program over
    Zelkor_arm_board();
    long size = 0;
    // A settings file the board library cannot read is named, so the user knows what to mend.
    const std::string problem = zelkor_board::last_settings_problem();
    if (!problem.empty()) MessageBoxA(nullptr, problem.c_str(), kNoHexCaption, MB_OK | MB_ICONWARNING);
    else if (GetFileInfo(kBuildOutput, &size) != 1) MessageBoxA(nullptr, kNoHexText, kNoHexCaption, MB_OK | MB_ICONWARNING);
    else if (!save_hex()) MessageBoxA(nullptr, kNotSavedText, kNoHexCaption, MB_OK | MB_ICONWARNING);
    QuitUserInterface(0);
    RunUserInterface();
    DiscardPanel(panel);
    return 0;
}

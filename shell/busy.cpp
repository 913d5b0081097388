#include "shell/busy.h"

#include <cstdlib>
#include <vector>

#include "brivale_uir.h"
#include "project_file.h"
#include "runtime.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace {

constexpr int func_pan_up_back = 4;
constexpr int palette_insert_toggle = 39;
constexpr int palette_delete_toggle = 38;

void set_main_windows_dimmed(int dimmed)
{
    SetPanelAttribute(panel_handle(controlpan_id), ATTR_PANEL_DIMMED, dimmed);
    SetPanelAttribute(panel_handle(FRONPAN), ATTR_PANEL_DIMMED, dimmed);
    SetCtrlAttribute(panel_handle(func_pan_id), func_pan_up_back, ATTR_DIMMED, dimmed);
    SetPanelAttribute(panel_handle(func_pan_id), ATTR_PANEL_DIMMED, dimmed);
    SetPanelAttribute(panel_handle(progpan_id), ATTR_PANEL_DIMMED, dimmed);
}

std::string explanation_box_text(int panel)
{
    std::vector<char> text(explanation_limit + 2, '\0');
    GetCtrlValStr(panel, TEXTBOX_EXPLAINATION, text.data(), text.size());
    return text.data();
}

void explanation_too_long()
{
    MessageBoxA(nullptr, "您好！程序注释太长，请删减后再试！", "brivale-程序注释提示", MB_OK | MB_ICONWARNING);
}

void explanation_refused()
{
    MessageBoxA(nullptr, "您好！程序注释中含有无法保存的控制字符，请删除后再试！", "brivale-程序注释提示",
                MB_OK | MB_ICONWARNING);
}

// Stores the box's whole text as the explanation of the open project (memory only).
void store_explanation(int panel)
{
    if (project_path[0] == '\0') return;
    int length = 0;
    GetCtrlAttribute(panel, TEXTBOX_EXPLAINATION, ATTR_STRING_TEXT_LENGTH, &length);
    if (length > static_cast<int>(explanation_limit)) {
        explanation_too_long();
        return;
    }
    std::string text = explanation_box_text(panel);
    if (Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status, explanation_section,
                       explanation_item, text.c_str()) < 0)
        explanation_refused();
}

void show_stored_explanation(int panel)
{
    if (project_path[0] == '\0') return;
    std::vector<char> text(explanation_limit + 1, '\0');
    int found = 0;
    Zelkor_read_file_Ini(project_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "",
                         explanation_section, explanation_item, &found, text.data(), static_cast<int>(text.size()));
    ResetTextBox(panel, TEXTBOX_EXPLAINATION, found == 1 ? text.data() : "");
}

void image_from_program_dir(int panel, int control, const char *name)
{
    char path[MAX_PATHNAME_LEN];
    program_dir_path(name, path, sizeof path);
    SetCtrlAttribute(panel, control, ATTR_IMAGE_FILE, path);
}

}  // namespace

void zelkor_user_interface_process(char busy)
{
    int wait = panel_handle(PANEL_WAIT);
    if (busy) {
        set_main_windows_dimmed(1);
        InstallPopup(wait);
        return;
    }
    set_main_windows_dimmed(0);
    SetCtrlAttribute(panel_handle(controlpan_id), palette_insert_toggle, ATTR_DIMMED, 0);
    SetCtrlAttribute(panel_handle(controlpan_id), palette_delete_toggle, ATTR_DIMMED, 0);
    HidePanel(wait);
}

bool append_to_explanation(const std::string &text, const std::string &clipboard, std::string &result)
{
    if (text.size() + clipboard.size() > explanation_limit) return false;
    result = text + clipboard;
    return true;
}

int zelkor_display_programme_explaination_callback(int panel, int control, int event, void *, int, int)
{
    if (event == EVENT_RIGHT_CLICK) {
        MessageBoxA(nullptr, project_path, "brivale-当前打开程序文件路径提示", MB_OK | MB_ICONWARNING);
        return 0;
    }
    if (event != EVENT_COMMIT) return 0;
    int on = 0;
    GetCtrlVal(panel, control, &on);
    if (on) {
        image_from_program_dir(panel, control, "icons/bar_close.bmp");
        show_stored_explanation(panel);
        SetCtrlAttribute(panel, TEXTBOX_EXPLAINATION, ATTR_VISIBLE, 1);
    } else {
        image_from_program_dir(panel, control, "icons/bar_open.bmp");
        SetCtrlAttribute(panel, TEXTBOX_EXPLAINATION, ATTR_VISIBLE, 0);
    }
    return 0;
}

int zelkor_textbxox_programme_explaination_callback(int panel, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) {
        store_explanation(panel);
    } else if (event == EVENT_RIGHT_CLICK) {
        int x = 0, y = 0, left = 0, right = 0, keys = 0;
        GetRelativeMouseState(panel, 0, &x, &y, &left, &right, &keys);
        int menu = NewPopupMenu();
        NewPopupMenuItem(menu, "复制", zelkor_ExplainationTextBox_Copy_eventcallback, nullptr);
        NewPopupMenuItem(menu, "粘贴", zelkor_ExplainationTextBox_Paste_eventcallback, nullptr);
        RunPopupMenu(menu, panel, y, x);
        DiscardPopupMenu(menu);
    }
    return 0;
}

void zelkor_ExplainationTextBox_Copy_eventcallback(int, int, void *, int)
{
    ClipboardPutText(explanation_box_text(panel_handle(FRONPAN)).c_str());
}

void zelkor_ExplainationTextBox_Paste_eventcallback(int, int, void *, int)
{
    int fronpan = panel_handle(FRONPAN);
    std::string text = explanation_box_text(fronpan);
    int room = text.size() < explanation_limit ? static_cast<int>(explanation_limit - text.size()) : 0;
    char *clipboard = nullptr;
    int available = 0;
    // A clipboard that cannot fit is refused before it is converted whole.
    if (ClipboardGetTextUpTo(&clipboard, &available, room) < 0) {
        explanation_too_long();
        return;
    }
    if (!clipboard) return;
    std::string pasted;
    bool fits = append_to_explanation(text, clipboard, pasted);
    std::free(clipboard);
    if (!fits) {
        explanation_too_long();
        return;
    }
    ResetTextBox(fronpan, TEXTBOX_EXPLAINATION, pasted.c_str());
    store_explanation(fronpan);
}

RT_CALLBACK(zelkor_display_programme_explaination_callback);
RT_CALLBACK(zelkor_textbxox_programme_explaination_callback);

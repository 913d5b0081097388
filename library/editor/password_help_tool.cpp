// The password of a user library, its help document and the design tool of a block, as the
// editor sets them.
#include <cstring>
#include <string>

#include "brivale_uir.h"
#include "library/editor/editor_state.h"
#include "library/editor/library_editor.h"
#include "library/editor/password_entry.h"
#include "library/editor/stored_paths.h"
#include "library/files/library_file.h"
#include "runtime.h"
#include "shell/panels.h"

namespace {

constexpr int password_size = 1000;
constexpr int help_field_size = 3 * (library_paths::help_part_limit + 1) + MAX_PATHNAME_LEN;

std::string text_of(int panel, int control, std::size_t size)
{
    std::string text(size, '\0');
    GetCtrlValStr(panel, control, text.data(), text.size());
    text.resize(std::strlen(text.c_str()));
    return text;
}

void warn(const char *text, const char *title) { MessageBoxA(nullptr, text, title, MB_OK | MB_ICONWARNING); }

void close_set_password(int panel)
{
    SetCtrlVal(panel, PANEL_SPSW_STR_PSW1, "");
    SetCtrlVal(panel, PANEL_SPSW_STR_PSW2, "");
    HidePanel(panel);
}

void close_prompt(int panel)
{
    SetCtrlVal(panel, PANEL_GPSW_STRING, "");
    HidePanel(panel);
}

}  // namespace

int zelkor_encode_lib_callback(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor_open()) return 0;
    InstallPopup(panel_handle(PANEL_SPSW));
    SetCtrlVal(panel, control, 0);
    return 0;
}

int zelkor_set_psw_ok_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    std::string first = text_of(panel, PANEL_SPSW_STR_PSW1, password_size);
    std::string second = text_of(panel, PANEL_SPSW_STR_PSW2, password_size);
    if (first != second) {
        warn("您好！二次输入的密码不正确，请确认！", "二次输入密码不相同");
        return 0;
    }
    if (library_editor_open()) {
        std::string entry = library_password::make_entry(first);
        if (!first.empty() && entry.empty()) {
            warn("您好！密码无法加密保存，请重试！", "brivale-密码设定提示");
            return 0;
        }
        library_editor::state().store.set_password_entry(entry);
    }
    close_set_password(panel);
    return 0;
}

int zelkor_set_pwm_cancle_callback(int panel, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) close_set_password(panel);
    return 0;
}

int zelkor_get_psw_ok_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    if (!library_editor::library_loaded()) {
        close_prompt(panel);
        return 0;
    }
    auto &editor = library_editor::state();
    std::string entry = editor.store.password_entry();
    std::string answer = text_of(panel, PANEL_GPSW_STRING, password_size);
    if (!library_password::answer_passes(entry, answer)) {
        warn("输入密码不正确，请重试！", "输入密码不正确提示");
        return 0;
    }
    // An older plain entry stays as it is, so older releases still open the library with it; it
    // becomes a digest only when the password is set again.
    editor.unlocked = true;
    close_prompt(panel);
    return 0;
}

int zelkor_get_psw_cancle_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    close_prompt(panel);
    library_editor::reload_panel();
    return 0;
}

int zelkor_select_help_file_popup_callback(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor_open()) return 0;
    int help = panel_handle(PANEL_HELP);
    InstallPopup(help);
    SetCtrlVal(help, PANEL_HELP_STR_HELPFILE_PATH,
               library_editor::state().store.get(library::header_section, library::item_help).c_str());
    return 0;
}

int zelkor_select_help_file_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    char path[MAX_PATHNAME_LEN] = "";
    if (FileSelectPopup(library_editor::program_dir().c_str(), "*.*", "", "brivale-请选择帮助文档", VAL_SELECT_BUTTON, 0,
                        0, 1, 1, path) != VAL_NO_FILE_SELECTED)
        SetCtrlVal(panel, PANEL_HELP_STR_HELPFILE_PATH, path);
    return 0;
}

int zelkor_select_helpfile_ok_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    if (library_editor_open()) {
        std::string text = text_of(panel, PANEL_HELP_STR_HELPFILE_PATH, help_field_size);
        // An emptied field means no help document, not the path "\\".
        std::string stored = text.empty() ? "" : library_paths::short_form(text, false, library_paths::help_part_limit);
        if (!library_editor::put_or_tell(library::header_section, library::item_help, stored)) return 0;
    }
    HidePanel(panel);
    return 0;
}

int zelkor_select_helpfile_cancle_callback(int panel, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) HidePanel(panel);
    return 0;
}

int zelkor_btn_sel_aided_desig_tools_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor_open()) return 0;
    char path[MAX_PATHNAME_LEN] = "";
    std::string folder = library_editor::userlib_dir() + "/";
    if (FileSelectPopup(folder.c_str(), "zelkor.exe", "*.*", "brivale-请选择您的控件辅助设计工具：", VAL_SELECT_BUTTON, 0,
                        0, 1, 1, path) == VAL_NO_FILE_SELECTED)
        return 0;
    if (!library_editor::put_or_tell(library_editor::selected_block_section(), library::item_design_tool,
                                     library_paths::short_form(path, true, library_paths::tool_part_limit)))
        return 0;
    SetCtrlVal(panel, PROGPAN_STR_AIDED_DESIG_TOOLS, path);
    return 0;
}

RT_CALLBACK(zelkor_encode_lib_callback);
RT_CALLBACK(zelkor_set_psw_ok_callback);
RT_CALLBACK(zelkor_set_pwm_cancle_callback);
RT_CALLBACK(zelkor_get_psw_ok_callback);
RT_CALLBACK(zelkor_get_psw_cancle_callback);
RT_CALLBACK(zelkor_select_help_file_popup_callback);
RT_CALLBACK(zelkor_select_help_file_callback);
RT_CALLBACK(zelkor_select_helpfile_ok_callback);
RT_CALLBACK(zelkor_select_helpfile_cancle_callback);
RT_CALLBACK(zelkor_btn_sel_aided_desig_tools_callback);

// The compiler settings panel: which back end generation calls, and its paths.
#include <string>
#include <vector>

#include "brivale_uir.h"
#include "codegen/back_end_call.h"
#include "codegen/gui/codegen_gui.h"
#include "codegen/gui/settings_file.h"
#include "runtime.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace {

constexpr std::size_t main_file_limit = 999;  // the main file name's buffer holds 1,000 bytes

const int keil_group[] = {STR_KEILPATH, BTN_SEL_KEILPATH};
const int extern_group[] = {STR_MAINFILENAME, STR_EXCOMPILERPATH, BTN_EXCOMPILERPATH};

int comp_panel() { return panel_handle(PANEL_COMP); }

template <std::size_t N>
void set_dimmed(int panel, const int (&controls)[N], int dimmed)
{
    for (int control : controls) SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed);
}

int radio_value(int panel, int control)
{
    int on = 0;
    GetCtrlVal(panel, control, &on);
    return on;
}

// The field's text; longer texts than any limit here still read as too long.
std::string field_text(int panel, int control)
{
    std::vector<char> text(4096, '\0');
    GetCtrlValStr(panel, control, text.data(), text.size());
    return text.data();
}

void warn(const char *text, const char *caption) { MessageBoxA(nullptr, text, caption, MB_OK | MB_ICONWARNING); }

// A browse pop-up starts in the folder of the program its field names, where the user keeps it;
// with none named, at the old default (the home folder here).
std::string browse_folder(int panel, int field)
{
    const std::string named = field_text(panel, field);
    std::vector<char> folder(named.size() + 1, '\0');
    SplitPath(named.c_str(), nullptr, folder.data(), nullptr);
    return folder[0] != '\0' ? std::string(folder.data()) : std::string("c:\\Keil\\C51\\BIN");
}

// Generation can use no longer path: it is refused here rather than cut there.
bool path_fits(const std::string &path)
{
    if (path.size() <= codegen::compiler_path_limit) return true;
    warn("您好！编译器路径不能超过199个字符，请选择一个较短的路径！", "brivale-编译器路径过长提示信息！");
    return false;
}

}  // namespace

void zelkor_build_keil_callback(int, int, void *, int)
{
    const int panel = comp_panel();
    const codegen::CompilerSettings settings = codegen::read_compiler_settings(settings_store);
    if (settings.type != codegen::compiler_type_keil) {
        SetCtrlVal(panel, RADIOBTN_EXTERNCOMPIL, 1);
        SetCtrlVal(panel, RADIOBTN_DEFAULTC51, 0);
        SetCtrlVal(panel, STR_MAINFILENAME, settings.main_file.c_str());
        SetCtrlVal(panel, STR_EXCOMPILERPATH, settings.compiler_path.c_str());
        set_dimmed(panel, extern_group, 0);
        set_dimmed(panel, keil_group, 1);
    } else {
        SetCtrlVal(panel, RADIOBTN_EXTERNCOMPIL, 0);
        SetCtrlVal(panel, RADIOBTN_DEFAULTC51, 1);
        SetCtrlVal(panel, STR_KEILPATH, settings.compiler_path.c_str());
        set_dimmed(panel, keil_group, 0);
        set_dimmed(panel, extern_group, 1);
    }
    InstallPopup(panel);
}

int zelkor_radiobtn_defaultc51_compiler_callback(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    if (radio_value(panel, control)) {
        set_dimmed(panel, keil_group, 0);
        SetCtrlVal(panel, RADIOBTN_EXTERNCOMPIL, 0);
        set_dimmed(panel, extern_group, 1);
        (void)codegen_gui::put_keil_items({{"zelkor_compiler_type", "0"}});
    } else {
        set_dimmed(panel, keil_group, 1);
    }
    return 0;
}

int zelkor_radiobtn_extern_compiler_callback(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    if (radio_value(panel, control)) {
        SetCtrlVal(panel, RADIOBTN_DEFAULTC51, 0);
        set_dimmed(panel, extern_group, 0);
        set_dimmed(panel, keil_group, 1);
    } else {
        set_dimmed(panel, extern_group, 1);
    }
    return 0;
}

int zelkor_explilerpath_select_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    char chosen[MAX_PATHNAME_LEN] = "";
    if (FileSelectPopup(browse_folder(panel, STR_EXCOMPILERPATH).c_str(), "compiler.exe", "*.exe;*.bat;*.com;*.*",
                        "brivale-请选择您的外部扩展编译器*.bat;*.exe;*.com等可执行文件", VAL_SELECT_BUTTON, 0, 0, 1, 1,
                        chosen) != VAL_NO_FILE_SELECTED)
        SetCtrlVal(panel, STR_EXCOMPILERPATH, chosen);
    return 0;
}

int zelkor_select_keilpath_compiler_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    char chosen[MAX_PATHNAME_LEN] = "";
    if (FileSelectPopup(browse_folder(panel, STR_KEILPATH).c_str(), "c51.exe", "*.exe", "brivale-请选择 \\keil\\bin\\c51.exe",
                        VAL_SELECT_BUTTON, 0, 0, 1, 0, chosen) == VAL_NO_FILE_SELECTED)
        return 0;
    if (!path_fits(chosen)) return 0;
    if (!codegen_gui::put_keil_items({{"keil_directory", chosen}, {"zelkor_compiler_type", "0"}})) return 0;
    SetCtrlVal(panel, STR_KEILPATH, chosen);
    codegen_gui::write_settings_file();
    return 0;
}

int zelkor_select_compiler_ok_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    if (radio_value(panel, RADIOBTN_EXTERNCOMPIL)) {
        const std::string main_file = field_text(panel, STR_MAINFILENAME);
        if (main_file.empty()) {
            warn("您好！主程序文件名不能为空！此文件将用于写入产生的代码!", "brivale-主程序文件名为空提示信息！");
            return 0;
        }
        if (main_file.size() > main_file_limit) {
            warn("您好！主程序文件名不能超过999个字符！", "brivale-主程序文件名过长提示信息！");
            return 0;
        }
        const std::string path = field_text(panel, STR_EXCOMPILERPATH);
        if (path.empty()) {
            warn("您好！扩展编译器路径不能为空！", "brivale-扩展编译器路径为空提示信息！");
            return 0;
        }
        if (!path_fits(path)) return 0;
        if (!codegen_gui::put_keil_items(
                {{"keil_directory", path}, {"zelkor_mainfile_name", main_file}, {"zelkor_compiler_type", "1"}}))
            return 0;
    } else {
        // The one stored path may still name the external program: the path shown is the one meant.
        const std::string path = field_text(panel, STR_KEILPATH);
        if (path.empty()) {
            warn("您好！编译器路径不能为空，请点击“浏览...”选择编译器！", "brivale-编译器路径为空提示信息！");
            return 0;
        }
        if (!path_fits(path)) return 0;
        if (!codegen_gui::put_keil_items({{"keil_directory", path}, {"zelkor_compiler_type", "0"}})) return 0;
    }
    codegen_gui::write_settings_file();
    HidePanel(panel);
    return 0;
}

int zelkor_select_compiler_cancle_callback(int panel, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) HidePanel(panel);
    return 0;
}

RT_CALLBACK(zelkor_build_keil_callback);
RT_CALLBACK(zelkor_radiobtn_defaultc51_compiler_callback);
RT_CALLBACK(zelkor_radiobtn_extern_compiler_callback);
RT_CALLBACK(zelkor_explilerpath_select_callback);
RT_CALLBACK(zelkor_select_keilpath_compiler_callback);
RT_CALLBACK(zelkor_select_compiler_ok_callback);
RT_CALLBACK(zelkor_select_compiler_cancle_callback);

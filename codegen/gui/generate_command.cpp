// The generate-HEX command: HEX path, waiting panel, compiler check, generation, back end, and
// the display of the C text and the message text.
#include <cstring>
#include <string>

#include "brivale_uir.h"
#include "codegen/back_end_call.h"
#include "codegen/generation.h"
#include "codegen/gui/codegen_gui.h"
#include "codegen/messages.h"
#include "codegen/result_display.h"
#include "project_file.h"
#include "runtime.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

int open_source_sum = 0;

namespace {

void warn(const std::string &text, const char *caption)
{
    MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONWARNING);
}

// The save pop-up; false when the user chose nothing, a path the program cannot hold, or a file
// that is there and may not be replaced (any file: a project typed as the target too).
bool choose_hex_path()
{
    char chosen[MAX_PATHNAME_LEN] = "";
    const int selected = select_file("zelkor.hex", "*.hex", "brivale-保存HEX文件：", VAL_SAVE_BUTTON, 1, 0, chosen);
    if (selected == VAL_NO_FILE_SELECTED) return false;
    if (std::strlen(chosen) >= static_cast<std::size_t>(selected_file_path_size)) {
        warn("您好，您选择的HEX文件路径超过" + std::to_string(selected_file_path_size - 1) +
                 "个字符，请选择一个较短的路径！",
             codegen::messages::refused_title);
        return false;
    }
    if (selected == VAL_EXISTING_FILE_SELECTED && !replace_confirmed(chosen, codegen::messages::refused_title))
        return false;
    std::strcpy(selected_file_path, chosen);
    return true;
}

std::string program_dir()
{
    char dir[MAX_PATHNAME_LEN] = "";
    GetProjectDir(dir);
    return dir;
}

void show_result(const codegen::Generation &generation, const std::string &message, bool back_end_failed,
                 bool output_to_show)
{
    const codegen::ResultDisplay display = codegen::result_display(generation, back_end_failed, output_to_show);
    const int ctxt = panel_handle(PANEL_CTXT);
    const int err = panel_handle(PANEL_ERR);
    if (display.show_c_text) {
        ResetTextBox(ctxt, TEXTBOX_C_CODE, "");
        ResetTextBox(err, TEXTBOX_ERROR_CODE, "");
        SetCtrlVal(ctxt, TEXTBOX_C_CODE, generation.c_text.c_str());
        SetCtrlVal(err, TEXTBOX_ERROR_CODE, message.c_str());
        DisplayPanel(ctxt);
    } else if (display.show_messages) {
        ResetTextBox(err, TEXTBOX_ERROR_CODE, "");
        SetCtrlVal(err, TEXTBOX_ERROR_CODE, message.c_str());
    }
    if (display.show_messages) DisplayPanel(err);
}

}  // namespace

void zelkor_genarate_hex_callback(int, int, void *, int)
{
    open_source_sum = 0;
    if (!choose_hex_path()) return;

    const int wait = panel_handle(PANEL_WAIT);
    InstallPopup(wait);
    // The build takes seconds on this thread: the waiting panel must be drawn before it starts.
    ProcessDrawEvents();

    const codegen::CompilerSettings settings = codegen::read_compiler_settings(settings_store);
    const std::string missing = codegen::compiler_check_message(settings);
    if (!missing.empty()) {
        warn(missing, codegen::keil_missing_title);
        HidePanel(wait);
        return;
    }

    const codegen::Generation generation = codegen::generate_c({project_store, settings_store, program_dir()});
    open_source_sum = codegen::open_source_sum_value(generation);
    if (!generation.ok) {
        // Nothing half-made reaches a compiler: the user learns what stopped generation.
        warn(generation.messages, codegen::messages::refused_title);
        HidePanel(wait);
        return;
    }

    bool back_end_failed = false;
    const std::string report =
        codegen::run_back_end(settings, generation.c_text, selected_file_path, &back_end_failed);
    show_result(generation, codegen::message_text(generation.messages, report), back_end_failed,
                settings.type == codegen::compiler_type_external);
    HidePanel(wait);
}

int zelkor_btn_compile_err_code_callback(int panel, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) HidePanel(panel);
    return 0;
}

RT_CALLBACK(zelkor_genarate_hex_callback);
RT_CALLBACK(zelkor_btn_compile_err_code_callback);

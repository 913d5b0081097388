#include "library/editor/editor_state.h"

#include "brivale_uir.h"
#include "codegen/file_paths.h"
#include "library/editor/library_editor.h"
#include "runtime.h"
#include "shell/menus.h"
#include "shell/panels.h"

namespace library_editor {

State &state()
{
    static State editor;
    return editor;
}

std::string program_dir()
{
    char dir[MAX_PATHNAME_LEN] = "";
    GetProjectDir(dir);
    return dir;
}

std::string userlib_dir() { return program_dir() + "/" + library::userlib_folder; }

bool library_loaded()
{
    const auto &editor = state();
    return editor.loaded && editor.panel == panel_handle(PROGPAN);
}

bool library_open() { return library_loaded() && state().unlocked; }

std::string selected_block_section()
{
    const auto &editor = state();
    char text[64] = "";
    GetCtrlVal(editor.panel, PROGPAN_STR_CTRL_NO, text);
    int index = -1;
    Combo_GetIndexFromValue(editor.panel, PROGPAN_STR_CTRL_NO, &index, text);
    return index >= 0 ? std::string(text) : std::to_string(editor.shown_block);
}

int reload_panel()
{
    auto &editor = state();
    editor.store = library::LibraryStore();
    editor.loaded = false;
    editor.unlocked = false;
    editor.preview_ids.clear();
    DiscardPanel(panel_handle(PROGPAN));
    int panel = LoadPanel(0, "brivale.uir", PROGPAN);
    set_panel_handle(PROGPAN, panel);
    place_for_instance(panel);
    bind_library_editor_menu_bar(panel);
    DisplayPanel(panel);
    return panel;
}

void start_library(int panel, library::LibraryStore store)
{
    auto &editor = state();
    editor.store = std::move(store);
    editor.loaded = true;
    editor.panel = panel;
    editor.unlocked = false;
    editor.shown_block = 0;
}

void tell_unstorable_text()
{
    MessageBoxA(nullptr, "您好！输入的内容中含有无法保存的控制字符，请删除后再试！", "brivale-控件编辑提示信息",
                MB_OK | MB_ICONWARNING);
}

bool put_or_tell(const std::string &section, const char *item, const std::string &value)
{
    if (state().store.put(section, item, value)) return true;
    tell_unstorable_text();
    return false;
}

void write_library()
{
    auto &editor = state();
    if (editor.store.write(editor_library_path)) return;
    MessageBoxA(nullptr, "您好！库文件无法写入，您的修改没有保存，请检查文件路径！", "brivale-保存库文件提示",
                MB_OK | MB_ICONWARNING);
}

void ask_password() { InstallPopup(panel_handle(PANEL_GPSW)); }

}  // namespace library_editor

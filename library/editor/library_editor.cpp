#include "library/editor/library_editor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "brivale_uir.h"
#include "codegen/file_paths.h"
#include "ini_access.h"
#include "library/editor/editor_state.h"
#include "library/editor/stored_paths.h"
#include "library/files/library_file.h"
#include "runtime.h"
#include "shell/busy.h"
#include "shell/menus.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

char editor_library_path[editor_library_path_size] = "";

namespace {

// Bytes a text field may hold: everything the access layer stores in one item.
constexpr int text_field_size = ZELKOR_VALUE_SIZE;

struct Busy {
    Busy() { zelkor_user_interface_process(1); }
    ~Busy() { zelkor_user_interface_process(0); }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;
};

std::string decimal(int n) { return std::to_string(n); }

std::string text_of(int panel, int control)
{
    std::vector<char> text(text_field_size + 1, '\0');
    GetCtrlValStr(panel, control, text.data(), text.size());
    return text.data();
}

int number_of(int panel, int control)
{
    int value = 0;
    GetCtrlVal(panel, control, &value);
    return value;
}

void dim(int panel, int control, bool dimmed) { SetCtrlAttribute(panel, control, ATTR_DIMMED, dimmed ? 1 : 0); }

// Fields whose text is longer than a store item holds: saving them would cut them.
bool texts_fit(int panel)
{
    for (int control : {PROGPAN_STR_CTRL_NAME, PROGPAN_STR_CTRL_TIPS, PROGPAN_TEXTBOX_CTRL_CODES, PROGPAN_STR_FUCN_NAME,
                        PROGPAN_TEXTBOX_FUNCEXPLAIN, PROGPAN_STR_AD_URL}) {
        int length = 0;
        GetCtrlAttribute(panel, control, ATTR_STRING_TEXT_LENGTH, &length);
        if (length >= text_field_size) return false;
    }
    return true;
}

void show_icon(int panel, const std::string &icon)
{
    auto image = library::icon_path(library_editor::program_dir(), icon);
    if (image) SetCtrlAttribute(panel, PROGPAN_BTN_CTRL_APPEARENCE, ATTR_IMAGE_FILE, image->c_str());
}

void remove_preview(int panel)
{
    auto &ids = library_editor::state().preview_ids;
    for (int id : ids) DiscardCtrl(panel, id);
    ids.clear();
}

// The new library's or the opened library's file, chosen in the file pop-up; false when cancelled
// or refused. A path cut to fit would name another file.
bool choose_library_file(const char *title, int button, const char *refusal_title)
{
    char path[MAX_PATHNAME_LEN] = "";
    std::string folder = library_editor::userlib_dir() + "/";
    const int chosen = FileSelectPopup(folder.c_str(), "zelkor.vlxlib", "*.vlxlib", title, button, 0, 0, 1, 1, path);
    if (chosen == VAL_NO_FILE_SELECTED) return false;
    if (std::strlen(path) >= sizeof editor_library_path) {
        MessageBoxA(nullptr, "您好！文件路径太长，请选择一个较短的路径！", refusal_title, MB_OK | MB_ICONWARNING);
        return false;
    }
    // A new library takes the chosen file's place at once: one that is there goes only when the
    // user agrees.
    if (button == VAL_SAVE_BUTTON && chosen == VAL_EXISTING_FILE_SELECTED && !replace_confirmed(path, refusal_title))
        return false;
    std::strcpy(editor_library_path, path);
    return true;
}

void make_selector(int panel, int blocks)
{
    Combo_NewComboBox(panel, PROGPAN_STR_CTRL_NO);
    for (int k = 0; k <= blocks; ++k) Combo_InsertComboItem(panel, PROGPAN_STR_CTRL_NO, -1, decimal(k).c_str());
}

void enable_library_buttons(int panel)
{
    dim(panel, PROGPAN_BTN_PSW, false);
    dim(panel, PROGPAN_BTN_HELP, false);
}

void show_selected(int panel, int k)
{
    dim(panel, PROGPAN_BTN_DEL_CTRL, k == 0);
    dim(panel, PROGPAN_RING_CTRL_TYPE, k == 0);
    zelkor_refresh_new_ctrl_param_display(k);
}

}  // namespace

IniText editor_library_store()
{
    return library_editor::library_loaded() ? library_editor::state().store.handle() : nullptr;
}

bool library_editor_open() { return library_editor::library_open(); }

void zelkor_refresh_new_ctrl_param_display(int block)
{
    if (!library_editor::library_loaded()) return;
    auto &editor = library_editor::state();
    int panel = editor.panel;
    Busy busy;
    ResetTextBox(panel, PROGPAN_TEXTBOX_CTRL_CODES, "");
    ResetTextBox(panel, PROGPAN_TEXTBOX_FUNCEXPLAIN, "");
    editor.shown_block = block;
    const std::string section = decimal(block);
    const auto &store = editor.store;
    const std::string icon = store.get(section, library::item_icon);
    SetCtrlVal(panel, PROGPAN_STR_CTRL_ICO_PATH, icon.c_str());
    show_icon(panel, icon);
    SetCtrlVal(panel, PROGPAN_STR_CTRL_NAME, store.get(section, library::item_name).c_str());
    SetCtrlVal(panel, PROGPAN_STR_CTRL_TIPS, store.get(section, library::item_tips).c_str());
    ResetTextBox(panel, PROGPAN_TEXTBOX_CTRL_CODES, store.get(section, library::item_code).c_str());
    SetCtrlVal(panel, PROGPAN_CHECKBOX_CONF_OPTION, store.number(section, library::item_call_form) != 0);
    SetCtrlVal(panel, PROGPAN_CHECKBOX, store.number(section, library::item_returns) != 0);
    SetCtrlVal(panel, PROGPAN_NUM_ADD_INPUT_PARA,
               std::clamp(store.number(section, library::item_argument_count), 0, library::max_arguments));
    SetCtrlVal(panel, PROGPAN_STR_FUCN_NAME, store.get(section, library::item_function_name).c_str());
    ResetTextBox(panel, PROGPAN_TEXTBOX_FUNCEXPLAIN, store.get(section, library::item_explanation).c_str());
    SetCtrlVal(panel, PROGPAN_STR_AD_URL, store.get(section, library::item_web_address).c_str());
    SetCtrlVal(panel, PROGPAN_STR_AIDED_DESIG_TOOLS, store.get(section, library::item_design_tool).c_str());
    int kind = store.number(section, library::item_kind);
    SetCtrlVal(panel, PROGPAN_RING_CTRL_TYPE, kind >= 0 && kind <= 5 ? kind : 0);
    SetCtrlVal(panel, PROGPAN_CHK_OPEN_SOURCE_FLAG, store.number(section, library::item_open_source) != 0);
    SetCtrlVal(panel, PROGPAN_CHK_CTRL_ENABLE_FLAG, store.number(section, library::item_disabled) != 0);
    zelkor_userlib_parameter_ctrl_function();
    zelkor_set_ctrl_dimm_enable();
}

void zelkor_set_ctrl_dimm_enable()
{
    if (!library_editor::library_loaded()) return;
    int panel = library_editor::state().panel;
    bool call_form = number_of(panel, PROGPAN_CHECKBOX_CONF_OPTION) != 0;
    for (int control : {PROGPAN_CHECKBOX, PROGPAN_NUM_ADD_INPUT_PARA, PROGPAN_STR_FUCN_NAME, PROGPAN_TEXTMSG_3})
        dim(panel, control, !call_form);
    dim(panel, PROGPAN_TEXTBOX_CTRL_CODES, call_form);
    SetCtrlAttribute(panel, PROGPAN_STR_RETURN, ATTR_VISIBLE, number_of(panel, PROGPAN_CHECKBOX) != 0 ? 1 : 0);
}

void zelkor_userlib_parameter_ctrl_function()
{
    if (!library_editor::library_loaded()) return;
    auto &editor = library_editor::state();
    int panel = editor.panel;
    int n = number_of(panel, PROGPAN_NUM_ADD_INPUT_PARA);
    int width = 0, left = 0, top = 0;
    GetCtrlAttribute(panel, PROGPAN_STR_FUCN_NAME, ATTR_WIDTH, &width);
    GetCtrlAttribute(panel, PROGPAN_STR_FUCN_NAME, ATTR_LEFT, &left);
    GetCtrlAttribute(panel, PROGPAN_STR_FUCN_NAME, ATTR_TOP, &top);
    remove_preview(panel);
    int x = width + 30;
    for (int i = 0; i < n; ++i) {
        x += width + 10;
        if (i > 0) {
            int comma = NewCtrl(panel, CTRL_TEXT_MSG, "", top, x);
            SetCtrlVal(panel, comma, ",");
            editor.preview_ids.push_back(comma);
            x += 10;
        }
        int field = NewCtrl(panel, CTRL_STRING, "", top, x);
        SetCtrlVal(panel, field, ("参数" + decimal(i)).c_str());
        editor.preview_ids.push_back(field);
        SetCtrlAttribute(panel, PROGPAN_TEXTMSG_3, ATTR_LEFT, x + width + 10);
        zelkor_new_ctrl_value_change_function();
    }
    if (n == 0) SetCtrlAttribute(panel, PROGPAN_TEXTMSG_3, ATTR_LEFT, width + left + 10);
}

void zelkor_new_ctrl_value_change_function()
{
    if (!library_editor::library_open()) return;
    auto &editor = library_editor::state();
    int panel = editor.panel;
    if (!texts_fit(panel)) {
        MessageBoxA(nullptr, "您好！输入的内容太长，请删减后再试！", "brivale-控件编辑提示信息", MB_OK | MB_ICONWARNING);
        return;
    }
    Busy busy;
    const std::string section = library_editor::selected_block_section();
    struct Field {
        const char *item;
        std::string value;
    };
    const Field fields[] = {
        {library::item_name, text_of(panel, PROGPAN_STR_CTRL_NAME)},
        {library::item_tips, text_of(panel, PROGPAN_STR_CTRL_TIPS)},
        {library::item_code, text_of(panel, PROGPAN_TEXTBOX_CTRL_CODES)},
        {library::item_call_form, decimal(number_of(panel, PROGPAN_CHECKBOX_CONF_OPTION))},
        {library::item_returns, decimal(number_of(panel, PROGPAN_CHECKBOX))},
        {library::item_argument_count, decimal(number_of(panel, PROGPAN_NUM_ADD_INPUT_PARA))},
        {library::item_function_name, text_of(panel, PROGPAN_STR_FUCN_NAME)},
        {library::item_explanation, text_of(panel, PROGPAN_TEXTBOX_FUNCEXPLAIN)},
        {library::item_web_address, text_of(panel, PROGPAN_STR_AD_URL)},
        {library::item_kind, decimal(number_of(panel, PROGPAN_RING_CTRL_TYPE))},
        {library::item_open_source, decimal(number_of(panel, PROGPAN_CHK_OPEN_SOURCE_FLAG))},
        {library::item_disabled, decimal(number_of(panel, PROGPAN_CHK_CTRL_ENABLE_FLAG))},
    };
    // All or nothing: a field the store refuses would be left out of the saved block without a word.
    for (const auto &field : fields) {
        if (!Zelkor_key_fits_Ini(ini_shift_1, section.c_str(), field.item, field.value.c_str())) {
            library_editor::tell_unstorable_text();
            return;
        }
    }
    for (const auto &field : fields) editor.store.put(section, field.item, field.value);
    library_editor::write_library();
}

int zelkor_new_ctrl_group_callback(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    int panel = library_editor::reload_panel();
    make_selector(panel, 0);
    if (!choose_library_file("brivale-保存新建库文件：", VAL_SAVE_BUTTON, "brivale-保存库文件提示")) {
        library_editor::reload_panel();
        return 0;
    }
    Busy busy;
    CVI_DeleteFile(editor_library_path);
    library_editor::start_library(panel, library::LibraryStore());
    library::create_header(library_editor::state().store);
    enable_library_buttons(panel);
    library_editor::state().unlocked = true;
    return 0;
}

int zelkor_open_ctrl_lib_callback(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    int panel = library_editor::reload_panel();
    make_selector(panel, -1);
    if (!choose_library_file("brivale-打开库文件：", VAL_SELECT_BUTTON, "brivale-打开库文件提示")) {
        library_editor::reload_panel();
        return 0;
    }
    library::LibraryStore store;
    // Editing what was read would overwrite the whole file with it at the first save.
    std::string refusal;
    if (!store.read(editor_library_path) && !store.too_large())
        refusal = "您好！无法读取此库文件，请确认文件是否存在且完好！";
    else if (store.too_large() || !library::is_whole_library(store, editor_library_path))
        refusal = std::string("您好！此文件已损坏或不是brivale库文件，无法编辑，文件没有改动！\n") + editor_library_path;
    if (!refusal.empty()) {
        MessageBoxA(nullptr, refusal.c_str(), "brivale-打开库文件提示", MB_OK | MB_ICONWARNING);
        library_editor::reload_panel();
        return 0;
    }
    Busy busy;
    library_editor::start_library(panel, std::move(store));
    enable_library_buttons(panel);
    int blocks = library::block_count(library_editor::state().store);
    for (int k = 0; k <= blocks; ++k) Combo_InsertComboItem(panel, PROGPAN_STR_CTRL_NO, -1, decimal(k).c_str());
    zelkor_refresh_new_ctrl_param_display(0);
    library_editor::ask_password();
    return 0;
}

int zelkor_ctrl_no_selection_change_callback(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor::library_open()) return 0;
    std::string text = text_of(panel, control);
    int index = -1;
    Combo_GetIndexFromValue(panel, control, &index, text.c_str());
    if (index < 0) {
        // Only listed blocks exist; a typed "abc" or "9" would save into a section of that name.
        SetCtrlVal(panel, control, decimal(library_editor::state().shown_block).c_str());
        return 0;
    }
    int k = 0;
    StrToInt(text.c_str(), &k);
    show_selected(panel, k);
    return 0;
}

int zelkor_new_ctrl_callback(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor::library_open()) return 0;
    int panel = library_editor::state().panel;
    int n = library::add_block(library_editor::state().store);
    if (n == 0) {
        MessageBoxA(nullptr, "您好！本库的控件数量已达到上限99999个，不能再新建控件！", "brivale-控件编辑提示信息",
                    MB_OK | MB_ICONWARNING);
        return 0;
    }
    Busy busy;
    dim(panel, PROGPAN_BTN_DEL_CTRL, false);
    dim(panel, PROGPAN_RING_CTRL_TYPE, false);
    Combo_InsertComboItem(panel, PROGPAN_STR_CTRL_NO, n, decimal(n).c_str());
    SetCtrlVal(panel, PROGPAN_STR_CTRL_NO, decimal(n).c_str());
    zelkor_refresh_new_ctrl_param_display(n);
    return 0;
}

int zelkor_del_ctrl_callback(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor::library_open()) return 0;
    auto &editor = library_editor::state();
    int panel = editor.panel;
    int k = -1;
    Combo_GetIndexFromValue(panel, PROGPAN_STR_CTRL_NO, &k, text_of(panel, PROGPAN_STR_CTRL_NO).c_str());
    if (k < 1 || k > library::block_count(editor.store)) return 0;
    Busy busy;
    library::delete_block(editor.store, k);
    int m = library::block_count(editor.store);
    Combo_DeleteComboItem(panel, PROGPAN_STR_CTRL_NO, m + 1, 1);
    SetCtrlVal(panel, PROGPAN_STR_CTRL_NO, decimal(m).c_str());
    show_selected(panel, m);
    return 0;
}

int zelkor_sel_ico_file_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor::library_open()) return 0;
    char path[MAX_PATHNAME_LEN] = "";
    std::string folder = library_editor::userlib_dir() + "/";
    if (FileSelectPopup(folder.c_str(), "zelkor.bmp", "*.*", "brivale-请选择您的控件图标：", VAL_SELECT_BUTTON, 0, 0, 1,
                        1, path) == VAL_NO_FILE_SELECTED)
        return 0;
    if (!library_editor::put_or_tell(library_editor::selected_block_section(), library::item_icon,
                                     library_paths::short_form(path, true, library_paths::tool_part_limit)))
        return 0;
    SetCtrlVal(panel, PROGPAN_STR_CTRL_ICO_PATH, path);
    SetCtrlAttribute(panel, PROGPAN_BTN_CTRL_APPEARENCE, ATTR_IMAGE_FILE, path);
    return 0;
}

namespace {

int value_change_callback(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) zelkor_new_ctrl_value_change_function();
    return 0;
}

int call_form_callback(int, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor::library_open()) return 0;
    zelkor_set_ctrl_dimm_enable();
    zelkor_new_ctrl_value_change_function();
    return 0;
}

int return_value_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor::library_open()) return 0;
    SetCtrlAttribute(panel, PROGPAN_STR_RETURN, ATTR_VISIBLE, number_of(panel, PROGPAN_CHECKBOX) != 0 ? 1 : 0);
    zelkor_new_ctrl_value_change_function();
    return 0;
}

int argument_count_callback(int panel, int control, int event, void *, int, int)
{
    if (event != EVENT_COMMIT || !library_editor::library_open()) return 0;
    dim(panel, control, true);
    zelkor_userlib_parameter_ctrl_function();
    if (number_of(panel, control) == 0) zelkor_new_ctrl_value_change_function();
    dim(panel, control, false);
    return 0;
}

}  // namespace

// Every field whose commit saves the shown block.
int zelkor_str_ctrl_name_valuechange_callback(int p, int c, int e, void *d, int a, int b) { return value_change_callback(p, c, e, d, a, b); }
int zelkor_str_ctrl_tips_valuechange_callback(int p, int c, int e, void *d, int a, int b) { return value_change_callback(p, c, e, d, a, b); }
int zelkor_str_ctrl_sourcecode_valuechange_callback(int p, int c, int e, void *d, int a, int b) { return value_change_callback(p, c, e, d, a, b); }
int zelkor_str_ctrl_func_name_valuechange_callback(int p, int c, int e, void *d, int a, int b) { return value_change_callback(p, c, e, d, a, b); }
int zelkor_funcexplain_value_change_callback(int p, int c, int e, void *d, int a, int b) { return value_change_callback(p, c, e, d, a, b); }
int zelkor_user_ad_url_valuechange_callback(int p, int c, int e, void *d, int a, int b) { return value_change_callback(p, c, e, d, a, b); }
int OpenSourceCheckBox_Callback(int p, int c, int e, void *d, int a, int b) { return value_change_callback(p, c, e, d, a, b); }
int CtrlEnableFlag_Callback(int p, int c, int e, void *d, int a, int b) { return value_change_callback(p, c, e, d, a, b); }
int zelkor_user_ctrl_new_conf_option_callback(int p, int c, int e, void *d, int a, int b) { return call_form_callback(p, c, e, d, a, b); }
int zelkor_user_ctrl_new_return_value_checkbox_callback(int p, int c, int e, void *d, int a, int b) { return return_value_callback(p, c, e, d, a, b); }
int zelkor_add_function_input_para_callback(int p, int c, int e, void *d, int a, int b) { return argument_count_callback(p, c, e, d, a, b); }

RT_CALLBACK(zelkor_new_ctrl_group_callback);
RT_CALLBACK(zelkor_open_ctrl_lib_callback);
RT_CALLBACK(zelkor_new_ctrl_callback);
RT_CALLBACK(zelkor_del_ctrl_callback);
RT_CALLBACK(zelkor_ctrl_no_selection_change_callback);
RT_CALLBACK(zelkor_sel_ico_file_callback);
RT_CALLBACK(zelkor_str_ctrl_name_valuechange_callback);
RT_CALLBACK(zelkor_str_ctrl_tips_valuechange_callback);
RT_CALLBACK(zelkor_str_ctrl_sourcecode_valuechange_callback);
RT_CALLBACK(zelkor_str_ctrl_func_name_valuechange_callback);
RT_CALLBACK(zelkor_funcexplain_value_change_callback);
RT_CALLBACK(zelkor_user_ad_url_valuechange_callback);
RT_CALLBACK(OpenSourceCheckBox_Callback);
RT_CALLBACK(CtrlEnableFlag_Callback);
RT_CALLBACK(zelkor_user_ctrl_new_conf_option_callback);
RT_CALLBACK(zelkor_user_ctrl_new_return_value_checkbox_callback);
RT_CALLBACK(zelkor_add_function_input_para_callback);

#include "shell/menus.h"

#include <array>
#include <cstring>
#include <string>

#include "brivale_uir.h"
#include "blocks/edit_modes.h"
#include "codegen/gui/codegen_gui.h"
#include "shell/column/program_list.h"
#include "shell/column/rearrange.h"
#include "shell/pairing/pairing.h"
#include "shell/paste/paste.h"
#include "shell/terminal/terminal.h"
#include "shell/panels.h"
#include "shell/portals.h"
#include "shell/startup.h"
#include "shell/files/project_files.h"

int palette_visible = 1;
int library_editor_shown = 0;
int program_toolbar = 0;

namespace {

// Our own guide, in the program folder beside the programs; opened as a document, never run.
constexpr const char *help_document = "brivale_help.html";

struct MenuCommand {
    int item;
    MenuCallbackPtr fn;
};

// The program panel's commands.
std::array<MenuCommand, 23> main_menu_commands()
{
    return {{
        {MENUBAR_open, zelkor_file_open_callback},
        {MENUBAR_new, zelkor_new_file_callback},
        {MENUBAR_save, zelkor_file_save_callback},
        {MENUBAR_saveas, Zelkor_SaveAs_Callback},
        {MENUBAR_copy_items, zelkor_copy_ctrls_callback},
        {MENUBAR_Save_Items, Zelkor_Paste_Ctrl_callback},
        {MENUBAR_SELECT_ALL_CTRLS, Zelkor_Check_all_Ctrls_eventcallback},
        {MENUBAR_DE_SELECT_ALL_CTRLS, Zelkor_Exit_Check_all_Ctrls_eventcallback},
        {MENUBAR_ZelkorCloseFile, Zelkor_CloseFile_Callback},
        {MENUBAR_exit, file_menu_callback},
        {MENUBAR_Rearrange, ReArrangeProgrammeCallBack},
        {MENUBAR_keil, zelkor_build_keil_callback},
        {MENUBAR_genarate, zelkor_genarate_hex_callback},
        {MENUBAR_show_programe_panel, show_programe_panelcallback},
        {MENUBAR_display_ctrl_panel, zelkor_display_controlpanel_menu_callback},
        {MENUBAR_COMASSISTANT, zelkor_show_com_assistant_callback},
        {MENUBAR_BBS, zelkor_bbs_menu_callback},
        {MENUBAR_B2B, zelkor_b2b_menu_callback},
        {MENUBAR_CHANG_SKIN, zelkor_change_skin_callback},
        {MENUBAR_DISPLAY_PIC, zelkor_display_panel_pic_callback},
        {MENUBAR_PRORGRAMME_STRUCT, Zelkor_Programme_Struct_Edit_callback},
        {MENUBAR_online_help, cp_online_help_callback},
        {MENUBAR_about_brivale, zelkor_about_brivale_callback},
    }};
}

struct ToolbarButton {
    int menu_item;
    const char *tooltip;
    const char *bitmap;
};

const ToolbarButton toolbar_buttons[] = {
    {MENUBAR_open, "打开brivale文件*.vlx", "icons/open.bmp"},
    {MENUBAR_new, "新建brivale文件*.vlx", "icons/NEW.bmp"},
    {MENUBAR_save, "保存文件", "icons/save.bmp"},
    {MENUBAR_genarate, "产生brivale机器码文件*.hex", "icons/brivale_generate_hex.bmp"},
    {MENUBAR_keil, "指定brivale系统编译器KEIL的安装位置", "icons/zelkor_keil.bmp"},
    {MENUBAR_online_help, "显示brivale系统帮助信息", "icons/HelpNormal.bmp"},
    {MENUBAR_exit, "退出brivale系统", "icons/brivale_exit.bmp"},
    {MENUBAR_COMASSISTANT, "打开串口调试助手", "icons/max_ports.bmp"},
    {MENUBAR_display_ctrl_panel, "显示控件面板", "icons/control_panel.bmp"},
    {MENUBAR_B2B, "虚拟仪器电子商务平台", "icons/zelkor_b2b.bmp"},
    {MENUBAR_BBS, "zelkor虚拟仪器论坛", "icons/zelkor_bbs_communication.bmp"},
    {MENUBAR_CHANG_SKIN, "更换皮肤", "icons/mac.bmp"},
};

enum { show_palette_button = 9, market_button = 10, forum_button = 11 };

void show_palette()
{
    DisplayPanel(panel_handle(controlpan_id));
    palette_visible = 1;
}

void copy_serial_name_to_clipboard(int panel, int control)
{
    char text[100] = "";
    GetCtrlVal(panel, control, text);
    ClipboardPutText(text);
    MessageBoxA(nullptr, "内容复制成功!", "brivale-内容复制成功提示", MB_OK | MB_ICONWARNING);
}

}  // namespace

MenuCallbackPtr main_menu_command(int menuItem)
{
    for (const auto &command : main_menu_commands())
        if (command.item == menuItem) return command.fn;
    return nullptr;
}

void bind_program_panel(int fronpan)
{
    int bar = GetPanelMenuBar(fronpan);
    for (const auto &command : main_menu_commands()) InstallMenuCallback(bar, command.item, command.fn, nullptr);
    InstallCtrlCallback(fronpan, LISTBOX_CTRLS, zelkor_list_ctrls_doubleclick_callback, nullptr);
}

void bind_library_editor_menu_bar(int progpan)
{
    if (progpan < 0) return;
    int bar = GetPanelMenuBar(progpan);
    InstallMenuCallback(bar, PROG_ZelkorCloseFile, Zelkor_CloseFile_Callback, nullptr);
    InstallMenuCallback(bar, PROG_exit, file_menu_callback, nullptr);
    InstallMenuCallback(bar, PROG_show_programe_panel, show_programe_panelcallback, nullptr);
    InstallMenuCallback(bar, PROG_Rearrange, ReArrangeProgrammeCallBack, nullptr);
}

void build_program_toolbar(int fronpan)
{
    Toolbar_New(fronpan, GetPanelMenuBar(fronpan), "brivale", 0, 0, 1, 1, 0, 0, &program_toolbar);
    for (const auto &button : toolbar_buttons)
        Toolbar_InsertItem(program_toolbar, -1, kToolbarButton, 1, button.tooltip, kControlCallback, button.menu_item,
                           ToolbarItemCallback, nullptr, button.bitmap);
}

int ToolbarItemCallback(int, int button, int event, void *)
{
    // A click gives one commit; acting on it alone keeps New or Generate from running twice.
    if (event != EVENT_COMMIT || button < 1 || button > static_cast<int>(std::size(toolbar_buttons))) return 0;
    switch (button) {
    case show_palette_button: show_palette(); break;
    case market_button: open_market_window(); break;
    case forum_button: open_forum_window(); break;
    default: {
        int item = toolbar_buttons[button - 1].menu_item;
        if (auto fn = main_menu_command(item)) fn(1, item, nullptr, panel_handle(FRONPAN));
    }
    }
    return 0;
}

void place_fixed_controls_for_scroll(int fronpan, int offset)
{
    int height = 0;
    GetPanelAttribute(fronpan, ATTR_PANEL_HEIGHT, &height);
    int b = offset + height - banner_height;
    for (int top : {b, b - 1, b + 1}) SetCtrlAttribute(fronpan, WEBBROWSER_AD, ATTR_TOP, top);
    for (int control : {LISTBOX_CTRLS, BTN_EXPALINATION, TEXTBOX_EXPLAINATION})
        SetCtrlAttribute(fronpan, control, ATTR_TOP, b - 314);
    for (int top : {b + 250, b + 249, b + 251}) SetCtrlAttribute(fronpan, BTN_DECORATION, ATTR_TOP, top);
}

int fronpanel_callback(int panel, int event, void *, int, int)
{
    switch (event) {
    case EVENT_LEFT_CLICK: SetActiveCtrl(panel, BTN_EXPALINATION); break;
    case EVENT_RIGHT_CLICK:
        if (mode_delete_flag) {
            int x = 0, y = 0, left = 0, right = 0, keys = 0;
            GetRelativeMouseState(panel, 0, &x, &y, &left, &right, &keys);
            int menu = NewPopupMenu();
            NewPopupMenuItem(menu, "copy", nullptr, nullptr);
            RunPopupMenu(menu, panel, y, x);
            DiscardPopupMenu(menu);
        }
        break;
    case EVENT_VSCROLL: {
        int offset = 0;
        GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
        place_fixed_controls_for_scroll(panel, offset);
        break;
    }
    case EVENT_MOUSE_MOVE: {
        int active = GetActivePanel();
        if (active == panel_handle(FRONPAN) || active == panel_handle(controlpan_id))
            SetActivePanel(panel_handle(FRONPAN));
        break;
    }
    default: break;
    }
    return 0;
}

int zelkor_controlpanel_callback(int panel, int event, void *, int, int)
{
    if (event == EVENT_CLOSE) {
        HidePanel(panel);
        palette_visible = 0;
    } else if (event == EVENT_MOUSE_MOVE) {
        int active = GetActivePanel();
        if (active == panel_handle(FRONPAN) || active == panel) SetActivePanel(panel);
    }
    return 0;
}

void show_programe_panelcallback(int, int menuItem, void *, int)
{
    if (menuItem != MENUBAR_show_programe_panel) return;
    if (library_editor_shown == 0) {
        palette_visible = 0;
        HidePanel(panel_handle(controlpan_id));
        HidePanel(panel_handle(FRONPAN));
        DisplayPanel(panel_handle(progpan_id));
        library_editor_shown = 1;
    } else {
        HidePanel(panel_handle(progpan_id));
        palette_visible = 1;
        DisplayPanel(panel_handle(controlpan_id));
        DisplayPanel(panel_handle(FRONPAN));
        library_editor_shown = 0;
    }
}

void zelkor_display_controlpanel_menu_callback(int, int, void *, int) { show_palette(); }

void cp_online_help_callback(int, int, void *, int)
{
    char path[MAX_PATHNAME_LEN] = "";
    program_dir_path(help_document, path, sizeof path);
    std::string text;
    if (GetFileInfo(path, nullptr) != 1)
        text = std::string("您好！找不到帮助文档") + path + "，请重新安装brivale！";
    else if (OpenAsDocument(path) <= 32)
        text = std::string("您好！无法打开帮助文档") + path + "，请确认系统中安装了网页浏览器！";
    if (!text.empty()) MessageBoxA(nullptr, text.c_str(), "brivale帮助提示信息", MB_OK | MB_ICONWARNING);
}

void zelkor_about_brivale_callback(int, int, void *, int) { DisplayPanel(panel_handle(PANEL_STAR)); }

int zelkor_start_panel_callback(int panel, int event, void *, int, int)
{
    if (event == EVENT_LEFT_CLICK || event == EVENT_RIGHT_CLICK) HidePanel(panel);
    return 0;
}

// The start panel is all picture and text: a click on them counts as a click on the panel.
int start_panel_picture_callback(int panel, int, int event, void *, int eventData1, int eventData2)
{
    return zelkor_start_panel_callback(panel, event, nullptr, eventData1, eventData2);
}

int zelkor_c_txt_ok_callback(int panel, int control, int event, void *, int, int)
{
    constexpr int generated_text_box = 2;
    if (event != EVENT_COMMIT) return 0;
    ResetTextBox(panel, generated_text_box, "");
    HidePanel(panel);
    return 0;
}

int Zelkor_CurrentVlxFilePathCallback(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        MessageBoxA(nullptr, project_path, "brivale-当前打开程序文件路径提示", MB_OK | MB_ICONWARNING);
    return 0;
}

int Zelkor_RightClickFrontPanelComVarietyCallBack(int panel, int control, int event, void *, int, int)
{
    if (event == EVENT_COMMIT || event == EVENT_LEFT_DOUBLE_CLICK || event == EVENT_RIGHT_CLICK)
        copy_serial_name_to_clipboard(panel, control);
    return 0;
}

RT_CALLBACK(fronpanel_callback);
RT_CALLBACK(zelkor_controlpanel_callback);
RT_CALLBACK(show_programe_panelcallback);
RT_CALLBACK(zelkor_display_controlpanel_menu_callback);
RT_CALLBACK(cp_online_help_callback);
RT_CALLBACK(zelkor_about_brivale_callback);
RT_CALLBACK(zelkor_start_panel_callback);
RT_CALLBACK(start_panel_picture_callback);
RT_CALLBACK(zelkor_c_txt_ok_callback);
RT_CALLBACK(Zelkor_CurrentVlxFilePathCallback);
RT_CALLBACK(Zelkor_RightClickFrontPanelComVarietyCallBack);

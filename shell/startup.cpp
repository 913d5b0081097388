#include "shell/startup.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "blocks/block_types.h"
#include "brivale_uir.h"
#include "fs_name.h"
#include "library/files/library_file.h"
#include "project_file.h"
#include "runtime.h"
#include "blocks/edit_modes.h"
#include "library/panel/library_panel.h"
#include "shell/column/block_events.h"
#include "shell/pairing/pairing.h"
#include "shell/menus.h"
#include "shell/panels.h"
#include "shell/portals.h"
#include "skin.h"
#include "skinclear.h"
#include "shell/files/instance_locks.h"
#include "shell/files/project_files.h"

namespace {

constexpr std::size_t skin_name_limit = 100;

// A further instance's windows sit a cascade step further for each instance slot before its own,
// so they do not cover the windows of the others.
constexpr int cascade_steps = 8;  // then the cascade starts again where the first windows are
constexpr int cascade_step = 30;

// Where this instance put its program panel, for the panel loaded anew (close, paste).
int program_panel_top = 0, program_panel_left = 0;

void apply_skin_from_file()
{
    const std::optional<fsname::RegularBytes> read = fsname::read_regular("skin.txt", skin_name_limit);
    const std::string bytes = read ? read->bytes : std::string();
    SkinApply(skin_name_from_bytes(bytes.data(), bytes.size()).c_str(), 1, "", 1, 0, 0);
}

void place_picture_panel()
{
    int pic = panel_handle(PANEL_PIC);
    int top = 0, left = 0, height = 0, width = 0, panel_width = 0;
    if (GetPanelMonitorGeometry(pic, &top, &left, &height, &width) < 0) return;
    GetPanelAttribute(pic, ATTR_PANEL_WIDTH, &panel_width);
    SetPanelPos(pic, 20, width - panel_width);
    place_for_instance(pic);
}

void fill_serial_variable_names()
{
    int table = panel_handle(panel_c_v_id);
    if (table < 0) return;
    InsertListItem(table, 2, -1, "zelkor_serial_buffer", "zelkor_serial_buffer");
    InsertListItem(table, 2, -1, "zelkor_serial_receive_bytes", "zelkor_serial_receive_bytes");
}

void place_path_button()
{
    int fronpan = panel_handle(FRONPAN);
    int banner_top = 0;
    GetCtrlAttribute(fronpan, WEBBROWSER_AD, ATTR_TOP, &banner_top);
    SetCtrlAttribute(fronpan, BTN_DECORATION, ATTR_TOP, banner_top + 250);
}

// The updater is optional: started when it lies in the program directory, never waited for.
void start_updater()
{
    char path[MAX_PATHNAME_LEN];
    program_dir_path("netupdate", path, sizeof path);
    long size = 0;
    if (GetFileInfo(path, &size) != 1) return;
    program_dir_path("netupdate.exe", path, sizeof path);
    OpenDocumentInDefaultViewer(path, 0);
}

// The library panel lists the libraries of this folder only: a folder copied without it gets one.
void make_userlib_folder()
{
    char directory[MAX_PATHNAME_LEN] = "";
    GetProjectDir(directory);
    const std::string path = library::userlib_dir(directory);
    if (fsname::mkdir(path) == 0 || (errno == EEXIST && fsname::is_dir(path))) return;
    const std::string message = "您好！用户库文件夹“" + path + "”无法创建，用户库中的控件将无法使用！";
    MessageBoxA(nullptr, message.c_str(), "用户库提示信息", MB_OK | MB_ICONWARNING);
}

void clear_userlib_button_ids() { std::memset(userlib_button_ids, 0, userlib_button_ids_size); }

void quit_or_exit()
{
    if (delete_or_insert_flag_set()) {
        MessageBoxA(nullptr, "您好！请完成删除或插入操作后再退出！", "删除或插入工作未完成提示信息",
                    MB_OK | MB_ICONWARNING);
        return;
    }
    if (project_path[0] != '\0') {
        int answer = MessageBoxA(nullptr, "您好！程序已改变，退出前需要保存吗？", "保存提示信息",
                                 MB_YESNO | MB_ICONWARNING);
        // A failed save keeps the program running, so the work is not lost.
        if (answer == IDYES && !save_project_reporting_failure()) return;
    }
    QuitUserInterface(0);
}

void set_palette_tooltip(int palette, int control, const char *text)
{
    SetCtrlToolTipAttribute(palette, control, CTRL_TOOLTIP_ATTR_ENABLE, 1);
    SetCtrlToolTipAttribute(palette, control, CTRL_TOOLTIP_ATTR_TEXT, text);
}

}  // namespace

std::string skin_name_from_bytes(const char *bytes, std::size_t size)
{
    size = std::min(size, skin_name_limit);
    return std::string(bytes, strnlen(bytes, size));
}

void zelkor_ctrl_tip()
{
    int palette = panel_handle(controlpan_id);
    for (const auto &type : blocks::block_types())
        if (type.palette_number > 0 && type.palette_tooltip)
            set_palette_tooltip(palette, type.palette_number, type.palette_tooltip);
    set_palette_tooltip(palette, 39, "插入控件控制开关");
    set_palette_tooltip(palette, 38, "删除控件控制开关");
    SetCtrlToolTipAttribute(palette, 7, CTRL_TOOLTIP_ATTR_TEXT, "用户自定义库控件面板");
    SetCtrlToolTipAttribute(panel_handle(FRONPAN), BTN_EXPALINATION, CTRL_TOOLTIP_ATTR_TEXT, "程序注释显示开关");
}

void Zelkor_Refresh_FrontPanel()
{
    int fronpan = panel_handle(FRONPAN);
    bind_program_panel(fronpan);
    if (instance_offset() != 0) SetPanelPos(fronpan, program_panel_top, program_panel_left);
    // Its buttons are new: the first one to get the focus shows its picture, whatever its id.
    last_focused_block = 0;
    build_program_toolbar(fronpan);
    Toolbar_Display(program_toolbar);
    MakeMovableCtrl(fronpan, -1, "", 1, 1, 1, 1);
    switch_banner_on();
    zelkor_ctrl_tip();
}

int brivale_start_up(int argc, char *argv[])
{
    (void)argc;
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return -1;
    apply_skin_from_file();
    make_userlib_folder();
    if (load_all_panels() < 0) return -1;
    load_settings_store();
    int fronpan = panel_handle(FRONPAN);
    set_instance_offset(instance_locks::claim_slot() % cascade_steps * cascade_step);
    // Every window of the instance, the palette, the library panel and the editor as the main one.
    const int *ids = nullptr;
    const int panels = panel_load_order(&ids);
    for (int i = 0; i < panels; ++i) place_for_instance(panel_handle(ids[i]));
    GetPanelAttribute(fronpan, ATTR_PANEL_TOP, &program_panel_top);
    GetPanelAttribute(fronpan, ATTR_PANEL_LEFT, &program_panel_left);
    bind_program_panel(fronpan);
    bind_library_editor_menu_bar(panel_handle(progpan_id));
    build_program_toolbar(fronpan);

    int start = panel_handle(PANEL_STAR);
    DisplayPanel(start);
    Delay(1.0);
    HidePanel(start);

    DisplayPanel(panel_handle(controlpan_id));
    Toolbar_Display(program_toolbar);
    MakeMovableCtrl(fronpan, -1, "", 1, 1, 1, 1);
    place_picture_panel();
    fill_serial_variable_names();
    Zelkor_Refresh_Structure_Panel_Parameters();
    place_path_button();
    start_updater();
    DisplayPanel(fronpan);
    DisplayPanel(panel_handle(PANEL_PIC));
    load_busy_animation();
    switch_banner_on();
    zelkor_file_open_when_opened_other_vlx_file();
    zelkor_ctrl_tip();
    clear_userlib_button_ids();
    return 0;
}

void brivale_shut_down()
{
    forget_project_file();
    if (project_path[0] != '\0') {
        Ini_Dispose(project_store);
        project_store = nullptr;
    }
    Ini_Dispose(settings_store);
    settings_store = nullptr;
    discard_panels_at_exit();
    Skinclear();
    instance_locks::release_slot();
    set_instance_offset(0);
}

int brivale_main(int argc, char *argv[])
{
    if (brivale_start_up(argc, argv) != 0) return -1;
    RunUserInterface();
    brivale_shut_down();
    return 0;
}

int quitcallback(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT) quit_or_exit();
    return 0;
}

void file_menu_callback(int, int menuItem, void *, int)
{
    if (menuItem == MENUBAR_exit) quit_or_exit();
}

RT_CALLBACK(quitcallback);
RT_CALLBACK(file_menu_callback);

/*
 * Drives the embedded browser panels, the rotating banner, skin switching and the picture panel of
 * the main window. Menu callbacks build an address from a stored setting and pass it to one
 * navigation helper, which the banner timer also uses. Two timers work on the banner: one moves to
 * the next page, the other keeps it in place while the panel scrolls and shifts activation between
 * two panels. The banner and skin positions live in globals that carry over from one callback to
 * the next.
 */
#include "shell/portals.h"

#include <cstdio>

#include "brivale_uir.h"
#include "fs_name.h"
#include "ini_access.h"
#include "runtime.h"
#include "shell/menus.h"
#include "shell/column/block_events.h"
#include "shell/panels.h"
#include "skin.h"
#include "shell/files/project_files.h"

#if BRIVALE_HAVE_WEB
#include "runtime_web.h"
#endif

int banner_page_counter = 0;
// Holds -1 until the control's object handle is fetched, and again if that fetch fails. Navigation
// here looks the handle up afresh instead of reading this.
int banner_browser = -1;
char skin_counter = 0;

namespace {

constexpr int banner_last_page = 256;
// Control id that show_portal uses for the browser on whichever panel it opens, so those panels
// must share it.
constexpr int browser_control = 2;

const char *const skin_cycle[skin_cycle_length] = {
    "belv.urf", "macosx.urf", "winmp.urf", "opusos.urf", "slate.urf", "spring.urf", "",
};

void show_portal(int panel_id, const std::string &address)
{
    int panel = panel_handle(panel_id);
    DisplayPanel(panel);
    navigate_browser(panel, browser_control, address);
}

// The address of a page of a portal site, or of the unset site's when none is set.
std::string portal_address(const char *item, const char *path)
{
    // An unset item falls back to a default site here, whereas the banner timer skips navigation
    // in that case.
    std::string base = portal_setting(item);
    return (base.empty() ? std::string(unset_portal_site) : base) + path;
}

// Coordinates are relative to the panel, and the comparisons are strict, so a pointer at x = 0 or
// x = width counts as outside. A failed mouse query also gives false.
bool mouse_inside(int panel)
{
    int x = 0, y = 0, left = 0, right = 0, keys = 0, width = 0, height = 0;
    if (GetRelativeMouseState(panel, 0, &x, &y, &left, &right, &keys) < 0) return false;
    GetPanelAttribute(panel, ATTR_PANEL_WIDTH, &width);
    GetPanelAttribute(panel, ATTR_PANEL_HEIGHT, &height);
    return x > 0 && x < width && y > 0 && y < height;
}

// Hiding instead of discarding keeps the panel handle valid, so the window can be displayed again
// later.
int hide_on_close(int panel, int event)
{
    if (event == EVENT_CLOSE) HidePanel(panel);
    return 0;
}

}  // namespace

std::string portal_setting(const char *item)
{
    // The buffer is static and shared by every call, so the result is copied into a string before
    // returning.
    static char value[1000];
    int found = 0;
    value[0] = '\0';
    Zelkor_read_file_Ini(settings_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "",
                         portal_settings_section, item, &found, value, sizeof value);
    return found == 1 ? std::string(value) : std::string();
}

BannerStep next_banner_page(int counter)
{
    // Pages run from 1 to 256: counter 0 gives page 1, and counter 255 gives page 256 with the
    // stored counter set back to 0.
    int page = counter + 1;
    return {page, page == banner_last_page ? 0 : page};
}

std::string banner_address(const std::string &base, int page)
{
    return base + "/ad/brivale_ad/" + std::to_string(page) + ".html";
}

const char *skin_of_step(int step)
{
    // Steps count from 1, so step 1 picks entry 0; a step outside the table gives an empty name.
    return step >= 1 && step <= skin_cycle_length ? skin_cycle[step - 1] : "";
}

std::array<char, 10> skin_file_bytes(const char *name)
{
    // The array starts zeroed and longer names are cut at ten bytes. "belv.urf" leaves two
    // trailing zeros, but "macosx.urf" fills all ten, so there may be no terminator and the array
    // must be handled by size.
    std::array<char, 10> bytes{};
    for (std::size_t i = 0; i < bytes.size() && name[i] != '\0'; ++i) bytes[i] = name[i];
    return bytes;
}

bool navigate_browser(int panel, int control, const std::string &url)
{
#if BRIVALE_HAVE_WEB
    CAObjHandle object = 0;
    if (GetObjHandleFromActiveXCtrl(panel, control, &object) < 0) return false;
    return WebBrowser_Navigate(object, url.c_str()) >= 0;
#else
    (void)panel, (void)control, (void)url;
    return false;
#endif
}

void switch_banner_on()
{
    int fronpan = panel_handle(FRONPAN);
    SetCtrlAttribute(fronpan, TIMER_AD, ATTR_ENABLED, 1);
    SetCtrlAttribute(fronpan, WEBBROWSER_AD, ATTR_VISIBLE, 1);
#if BRIVALE_HAVE_WEB
    if (GetObjHandleFromActiveXCtrl(fronpan, WEBBROWSER_AD, &banner_browser) < 0) banner_browser = -1;
#endif
}

void load_busy_animation()
{
    char path[MAX_PATHNAME_LEN];
    program_dir_path("icons/wait.gif", path, sizeof path);
    navigate_browser(panel_handle(PANEL_WAIT), WEBBROWSER_WAIT, path);
}

void open_forum_window() { show_portal(PANEL_BBS, portal_address(portal_base_item, "/forum/")); }

void open_market_window() { show_portal(PANEL_B2B, portal_address(portal_base_item, "/market/")); }

void zelkor_bbs_menu_callback(int, int, void *, int) { open_forum_window(); }

void zelkor_b2b_menu_callback(int, int, void *, int)
{
    show_portal(PANEL_B2B, portal_address(portal_second_home_item, ""));
}

void zelkor_change_skin_callback(int, int, void *, int)
{
    skin_counter = static_cast<char>(skin_counter + 1);
    const char *name = skin_of_step(skin_counter);
    // The wrap comes after the name is looked up, so the last entry is still used before the next
    // click starts again at step 1.
    if (skin_counter >= skin_cycle_length) skin_counter = 0;
    SkinApply(name, 1, "", 1, 0, 0);
    zelkor_redraw_parameter_picture();
    // Replaced whole, as the program's other files are: a link or FIFO put at the name is neither
    // written through nor waited on.
    auto bytes = skin_file_bytes(name);
    // The skin is already applied by now, so a failed write only affects what is remembered.
    if (Ini_ReplaceOwnFile("skin.txt", bytes.data(), static_cast<long>(bytes.size())) < 0)
        MessageBoxA(nullptr, "您好！无法把所选的皮肤记入当前目录下的skin.txt文件，下次启动时不会使用此皮肤！请检查此文件是否可以写入。",
                    "更换皮肤提示", MB_OK | MB_ICONWARNING);
}

void zelkor_display_panel_pic_callback(int, int, void *, int)
{
    DisplayPanel(panel_handle(PANEL_PIC));
    // Must stay in step with the panel's visibility; the quit callback clears it when it hides the
    // panel.
    pic_panel_shown = 1;
}

int zelkor_ad_timer_callback(int, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK) return 0;
    auto step = next_banner_page(banner_page_counter);
    // Stored before the setting is read, so the page count advances on every tick even when no
    // address is set, and before events are processed below.
    banner_page_counter = step.counter;
    std::string base = portal_setting(portal_base_item);
    if (!base.empty()) navigate_browser(panel_handle(FRONPAN), WEBBROWSER_AD, banner_address(base, step.page));
    ProcessDrawEvents();
    ProcessSystemEvents();
    return 0;
}

int zelkor_ad_position_timer_callback(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_TIMER_TICK) return 0;
    int offset = 0, height = 0;
    GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
    GetPanelAttribute(panel, ATTR_PANEL_HEIGHT, &height);
    // Control positions scroll with the panel, so the offset is added back to hold the banner 100
    // pixels above the visible bottom: offset 300 and height 600 give a top of 800.
    SetCtrlAttribute(panel, WEBBROWSER_AD, ATTR_TOP, offset + height - 100);
    if (palette_visible != 1) return 0;
    int fronpan = panel_handle(FRONPAN), palette = panel_handle(controlpan_id);
    // Read once, so a switch made by the first test below cannot trigger the second in the same
    // tick.
    int active = GetActivePanel();
    if (active == fronpan && mouse_inside(palette)) SetActivePanel(palette);
    if (active == palette && mouse_inside(fronpan)) SetActivePanel(fronpan);
    return 0;
}

int zelkor_panel_bbs_callback(int panel, int event, void *, int, int) { return hide_on_close(panel, event); }
int zelkor_panel_b2b_callback(int panel, int event, void *, int, int) { return hide_on_close(panel, event); }
int zelkor_panel_chat_callback(int panel, int event, void *, int, int) { return hide_on_close(panel, event); }

int zelkor_pictrue_catch_panel_quit(int panel, int, int event, void *, int, int)
{
    if (event != EVENT_COMMIT) return 0;
    HidePanel(panel);
    pic_panel_shown = 0;
    return 0;
}

RT_CALLBACK(zelkor_bbs_menu_callback);
RT_CALLBACK(zelkor_b2b_menu_callback);
RT_CALLBACK(zelkor_change_skin_callback);
RT_CALLBACK(zelkor_display_panel_pic_callback);
RT_CALLBACK(zelkor_ad_timer_callback);
RT_CALLBACK(zelkor_ad_position_timer_callback);
RT_CALLBACK(zelkor_panel_bbs_callback);
RT_CALLBACK(zelkor_panel_b2b_callback);
RT_CALLBACK(zelkor_panel_chat_callback);
RT_CALLBACK(zelkor_pictrue_catch_panel_quit);

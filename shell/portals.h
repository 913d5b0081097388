// Portal windows, the web banner of the program panel, the skin cycle and the picture panel.
#pragma once

#include <array>
#include <string>

extern int banner_page_counter;  // the banner page shown last, 0 before the first
extern int banner_browser;       // the banner browser's object handle, negative without one

// Settings of the settings store naming the two web sites; both empty by default. With an empty
// address the banner fetches nothing, and a portal window opened by the user goes to
// unset_portal_site instead, whose name no name service knows: the window shows the browser's own
// page that the site cannot be reached, as for a site that is down, not an empty window.
inline constexpr const char *portal_settings_section = "zelkor_portal_settings";
inline constexpr const char *portal_base_item = "zelkor_portal_base_address";
inline constexpr const char *portal_second_home_item = "zelkor_portal_second_home";
std::string portal_setting(const char *item);
inline constexpr const char *unset_portal_site = "http://portal.invalid";  // .invalid: reserved, never a site

// The page the banner shows after `counter`, and the counter kept afterwards (256 wraps to 0).
struct BannerStep {
    int page;
    int counter;
};
BannerStep next_banner_page(int counter);
std::string banner_address(const std::string &base, int page);

// Skin cycle: the skin file of step 1..7 ("" for step 7, no skin) and the 10 bytes "skin.txt"
// holds for it.
inline constexpr int skin_cycle_length = 7;
const char *skin_of_step(int step);
std::array<char, 10> skin_file_bytes(const char *name);
extern char skin_counter;

// Start-up and program-panel preparation steps.
void switch_banner_on();
void load_busy_animation();
void open_forum_window();
void open_market_window();

// Navigates the web browser control of a panel; false while the program has no web browser.
bool navigate_browser(int panel, int control, const std::string &url);

void zelkor_bbs_menu_callback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_b2b_menu_callback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_change_skin_callback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_display_panel_pic_callback(int menuBar, int menuItem, void *callbackData, int panel);
int zelkor_ad_timer_callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_ad_position_timer_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
int zelkor_panel_bbs_callback(int panel, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_panel_b2b_callback(int panel, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_panel_chat_callback(int panel, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_pictrue_catch_panel_quit(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);

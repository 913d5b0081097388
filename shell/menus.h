// The program panel's menu bar and toolbar, the library editor's menu bar, and the events of the
// program panel, the palette and the small panels that belong to no other command.
#pragma once

#include "runtime.h"

extern int palette_visible;       // 1 while the palette is shown
extern int library_editor_shown;  // 1 while the library editor replaces the program view
extern int program_toolbar;

// The command bound to a menu item of the program panel's menu bar; null for an item without one.
MenuCallbackPtr main_menu_command(int menuItem);

// Binds the menu commands and the list's events of a freshly loaded program panel.
void bind_program_panel(int fronpan);
// Binds the four commands of the library editor's menu bar (when that panel is loaded).
void bind_library_editor_menu_bar(int progpan);
// Creates the 12-button toolbar on the program panel (not yet displayed).
void build_program_toolbar(int fronpan);

int ToolbarItemCallback(int toolbar, int button, int event, void *callbackData);
int fronpanel_callback(int panel, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_controlpanel_callback(int panel, int event, void *callbackData, int eventData1, int eventData2);
void show_programe_panelcallback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_display_controlpanel_menu_callback(int menuBar, int menuItem, void *callbackData, int panel);
void cp_online_help_callback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_about_brivale_callback(int menuBar, int menuItem, void *callbackData, int panel);
int zelkor_start_panel_callback(int panel, int event, void *callbackData, int eventData1, int eventData2);
int start_panel_picture_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                 int eventData2);
int zelkor_c_txt_ok_callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int Zelkor_CurrentVlxFilePathCallback(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2);
int Zelkor_RightClickFrontPanelComVarietyCallBack(int panel, int control, int event, void *callbackData,
                                                  int eventData1, int eventData2);

// The banner keeps the lowest pixels of the program panel's view; blocks show above it.
inline constexpr int banner_height = 100;
// Keeps the fixed controls of the program panel in view at scroll offset `offset`.
void place_fixed_controls_for_scroll(int fronpan, int offset);

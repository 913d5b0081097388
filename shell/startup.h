// Start-up and shut-down of the main program, and its two ways out (Quit and Exit).
#pragma once

#include <cstddef>
#include <string>

// Start-up up to the event loop. 0 when the program is up, -1 when the run-time or a panel
// could not be brought up.
int brivale_start_up(int argc, char *argv[]);
// Everything after the event loop: stores, panels, skin.
void brivale_shut_down();
// Start-up, event loop, shut-down: the whole program.
int brivale_main(int argc, char *argv[]);

// Prepares a freshly re-loaded program panel (toolbar, movable controls, banner, tooltips).
void Zelkor_Refresh_FrontPanel();
// Tooltips of the palette and of the explanation toggle.
void zelkor_ctrl_tip();

int quitcallback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
void file_menu_callback(int menuBar, int menuItem, void *callbackData, int panel);

// The skin file name held by the first bytes of "skin.txt": at most 100 bytes, ending at the
// first NUL byte or at the end of the data.
std::string skin_name_from_bytes(const char *bytes, std::size_t size);

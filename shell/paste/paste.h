// Copy and paste of blocks between projects: copy names the ticked blocks in "clipboard.dat" of
// the program directory; paste copies their sections from the source project file in behind the
// one ticked block and rebuilds the program view from the project store.
#pragma once

void zelkor_copy_ctrls_callback(int menuBar, int menuItem, void *callbackData, int panel);
void Zelkor_Paste_Ctrl_callback(int menuBar, int menuItem, void *callbackData, int panel);

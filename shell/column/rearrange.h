// Re-lays the block column by nesting: only the buttons' left edges change.
#pragma once

void reArrangeCtrls(void);
// Edit > "重整形程序" (menu item 17 of the program panel and of the library editor).
void ReArrangeProgrammeCallBack(int menuBar, int menuItem, void* callbackData, int panel);

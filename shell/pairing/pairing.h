// Structure pairing on the program list: the table of start and end labels read from "paring.dat"
// (panel PANEL_PAR), the pairing click that marks a start line and its end line, and the check
// that reports every start without an end.
#pragma once

#include "ini.h"

// 1 while the program list is in pairing mode.
extern int pairing_mode;
// The pairing file's store, kept from one refresh to the next.
extern IniText pairing_store;

// Re-reads "paring.dat" from the program directory into the table.
void Zelkor_Refresh_Structure_Panel_Parameters();
void Zelkor_Programme_Struct_Edit_callback(int menuBar, int menuItem, void *callbackData, int panel);
int Zelkor_Add_Structure_Ok_Callback(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2);
int Zelkor_Add_Structure_Cancle_Callback(int panel, int control, int event, void *callbackData, int eventData1,
                                         int eventData2);
void zelkor_list_rightclick_enter_ctrl_paring_eventcallback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_list_rightclick_exit_ctrl_paring_eventcallback(int menuBar, int menuItem, void *callbackData, int panel);
void Zelkor_ListBox_Left_CLick_Paring_CallBack(void);
void zelkor_list_rightclick_check_programme_ctrl_paring_eventcallback(int menuBar, int menuItem,
                                                                       void *callbackData, int panel);

// The serial terminal's menu command and callbacks.
#pragma once

void zelkor_show_com_assistant_callback(int menuBar, int menuItem, void *callbackData, int panel);

void zelkor_com_assistant_receive_sn_event(int port, int eventMask, void *callbackData);
int zelkor_com_assistant_open_com_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                           int eventData2);
int zelkor_com_assistant_send_data_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                            int eventData2);
int zelkor_quit_com_assistant_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2);
int zelkor_clear_receive_buffer_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                         int eventData2);

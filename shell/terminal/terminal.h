// The serial terminal's callbacks (the menu command is declared with the shell's later parts).
#pragma once

void zelkor_com_assistant_receive_sn_event(int port, int eventMask, void *callbackData);
int zelkor_com_assistant_open_com_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                           int eventData2);
int zelkor_com_assistant_send_data_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                            int eventData2);
int zelkor_quit_com_assistant_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2);
int zelkor_clear_receive_buffer_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                         int eventData2);

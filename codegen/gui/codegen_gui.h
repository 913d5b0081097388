// The generate-HEX command and the compiler settings panel of the main program.
#pragma once

// The open-source flags of the library blocks met by the last generation, added up; non-zero
// hides the C text (set by the generate command, 0 before the first one).
extern int open_source_sum;

// Menu commands (menu bar, item, callback data, panel).
void zelkor_genarate_hex_callback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_build_keil_callback(int menuBar, int menuItem, void *callbackData, int panel);

// Control callbacks of the message panel and the compiler settings panel.
int zelkor_btn_compile_err_code_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                         int eventData2);
int zelkor_radiobtn_defaultc51_compiler_callback(int panel, int control, int event, void *callbackData,
                                                 int eventData1, int eventData2);
int zelkor_radiobtn_extern_compiler_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                             int eventData2);
int zelkor_explilerpath_select_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                        int eventData2);
int zelkor_select_keilpath_compiler_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                             int eventData2);
int zelkor_select_compiler_ok_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2);
int zelkor_select_compiler_cancle_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                           int eventData2);

// The library editor PROGPAN: creates and opens user library files, adds, deletes and edits their
// blocks; with the password, help document and design tool of a library (the library panel and
// the parameter panel open the last two). A library is open in the
// editor only for the panel instance it was opened in, and only once its password was answered.
#pragma once

#include "ini.h"

inline constexpr int editor_library_path_size = 1000;
extern char editor_library_path[editor_library_path_size];

// The store of the library open in the editor, null when none is loaded.
IniText editor_library_store();
// A library is open for editing (created, or opened and its password answered).
bool library_editor_open();

void zelkor_refresh_new_ctrl_param_display(int block);
void zelkor_userlib_parameter_ctrl_function();
void zelkor_set_ctrl_dimm_enable();
void zelkor_new_ctrl_value_change_function();

// Control callbacks of PROGPAN.
int zelkor_new_ctrl_group_callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_open_ctrl_lib_callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_new_ctrl_callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_del_ctrl_callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_ctrl_no_selection_change_callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);
int zelkor_sel_ico_file_callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2);

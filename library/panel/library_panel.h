// The library panel: the list of user libraries and the block list of one library, rebuilt from the
// files on every switch. What the library block and the help button need from the last listing.
#pragma once

#include <string>

namespace library_panel {

// Set by the block list, kept until the next one (GBK).
extern std::string listed_library_relative_path;  // its index entry, "\..."
extern std::string listed_library_path;           // program directory + "\userlib" + entry
extern std::string library_block_path;            // the same, for the block insertion
extern std::string listed_library_help_path;      // its help document, as stored

// Position of a button of the current listing: library i (from 0) in the library list, block j
// (from 1) in the block list; -1 for any other control.
int listed_position(int control);

// Where the n-th button (from 0) of a listing sits: three columns, rows 45 apart.
struct GridPosition {
  int top, left;
};
GridPosition grid_position(int n);

// The name a library is shown by: its own, or, when it has none ("" or the "0" it was made with),
// its file's name without ".vlxlib" (entry: its index entry, "\...").
std::string shown_library_name(const std::string& name, const std::string& entry);
// A button's tooltip: its description, or its name when it has none.
std::string button_tooltip(const std::string& name, const std::string& tips);

}  // namespace library_panel

// Control ids of the buttons of the current listing, by position (cleared before the event loop).
inline constexpr int userlib_button_ids_size = 1000;
extern unsigned char userlib_button_ids[userlib_button_ids_size];

// Index of the first of the length bytes equal to value (compared as signed bytes), or -1.
int zelkor_search_element(const char* bytes, char value, int length);

// Callbacks of the library panel and of the palette's library button.
int zelkor_user_lib_callback(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int zelkor_userlib_installevent_function_with_panel_popup(int panel, int control, int event, void* callbackData,
                                                          int eventData1, int eventData2);
int zelkor_func_panel_callback(int panel, int event, void* callbackData, int eventData1, int eventData2);
int zelkor_popup_helpfile_current_userlib_callback(int panel, int control, int event, void* callbackData,
                                                   int eventData1, int eventData2);
// The block buttons' callback (the library block).
int zelkor_userlib_new_ctrl_callback(int panel, int control, int event, void* callbackData, int eventData1,
                                     int eventData2);

// The open project and the file commands of the main program: open (with the hand-off of a file to
// a second instance), save, save as, close and new. Process-wide state lives here.
#pragma once

#include <string>

#include "ini.h"
#include "project_file.h"

inline constexpr int project_path_size = 500;
inline constexpr int selected_file_path_size = 1000;
inline constexpr int first_block_top = ZELKOR_FIRST_BLOCK_TOP;
inline constexpr int first_block_left = ZELKOR_FIRST_BLOCK_LEFT;

// The project store itself is declared with the project file format (project_store).
extern char project_path[project_path_size];            // empty: no project is open
extern char selected_file_path[selected_file_path_size]; // the last chosen or handed-over path
extern int project_reload_flag;                          // paste's in-memory rebuild
extern int next_block_top;                               // top of the next block button
extern int block_left;                                   // left edge of the next block button
extern int current_block_button_id;                      // the block button made last
extern IniText settings_store;                           // "zelkor.dat" of the program directory

// "<program directory>/<name>"; the result is also the hand-off and settings path form.
void program_dir_path(const char *name, char *path, int size);

// Reads the settings store from the program directory (a missing file leaves it empty).
void load_settings_store();
// Changes to the settings store go through these, so that a write applies only what this instance
// changed. Puts one item (the access layer's result); removes a section.
int put_settings_item(const char *section, const char *item, const char *value);
void remove_settings_section(const char *section);
// Reads the settings file again, applies the changes made here since the last write and writes it;
// the store then holds the file's settings. 0, or a store code with the file and the changes left
// as they were (a later write tries them again).
int write_settings_store();
// write_settings_store's result when another instance was writing the file all the time it waited.
inline constexpr int settings_store_busy = -6001;
// What to tell of a failed write of the settings file: a busy file as busy, any other failure in
// the caller's words.
const char *settings_write_failure_text(int result, const char *cannot_write);

// Menu commands (menu bar, item, callback data, panel).
void zelkor_file_open_callback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_file_save_callback(int menuBar, int menuItem, void *callbackData, int panel);
void Zelkor_SaveAs_Callback(int menuBar, int menuItem, void *callbackData, int panel);
void Zelkor_CloseFile_Callback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_new_file_callback(int menuBar, int menuItem, void *callbackData, int panel);

// The folder the file pop-ups of the user's files (projects, HEX, exports, sub-programs) start in:
// the open project's, else the folder of the last file chosen in one of them, else "" (the user's
// home).
std::string file_dialog_folder();
// Remembers the folder of a file chosen in one of those pop-ups.
void remember_file_dialog_folder(const char *chosen);
// The file pop-up for one of the user's files: FileSelectPopup starting in file_dialog_folder(),
// folder and extension not restricted; remembers the folder of a file chosen.
int select_file(const char *default_file, const char *types, const char *title, int button, int allow_cancel,
                int allow_make_directory, char *path);
// Asks whether the chosen file that is there may be replaced, under the caption given; a file another
// instance has open is named as such, since that window's work goes with it. True on Yes.
bool replace_confirmed(const char *path, const char *title);

// Start-up: opens a project that another instance handed over through the settings store.
void zelkor_file_open_when_opened_other_vlx_file();

// Puts the version mark into the project store and writes it to project_path. Returns 1 when the
// file was written; on failure tells the user and returns 0, as when the user chose to leave a file
// changed elsewhere alone. With no project open: 1, nothing written.
int save_project_reporting_failure();

// Writes the project store to project_path. When the file there is not as this instance last read
// or wrote it (another window or program wrote it since), first asks whether to overwrite it.
// Another instance's save of the file is waited for, and a change it wrote is then asked about.
// 1 written; 0 the write failed or another instance was saving the file all the time it waited
// (not reported); -1 the user left the file alone.
int write_project_file();
// Tells the user why write_project_file last returned 0.
void report_save_failure();
// The file at project_path, as it is now, is the one this instance wrote (or read).
void remember_project_file();
// No project file is this instance's any more (closed, or the program ends).
void forget_project_file();

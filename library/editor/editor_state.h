// What the library editor holds between events, shared by its panels' callbacks.
#pragma once

#include <string>
#include <vector>

#include "library/files/library_file.h"

namespace library_editor {

struct State {
    library::LibraryStore store;
    bool loaded = false;      // store holds the library of `panel`
    int panel = -1;           // the PROGPAN instance the library was created or opened in
    bool unlocked = false;    // created here, or its password answered
    int shown_block = 0;
    std::vector<int> preview_ids;  // controls of the argument preview, in creation order
};
State &state();

// The program directory and its userlib folder (GBK, "/" joined, no final separator).
std::string program_dir();
std::string userlib_dir();

// A library is in the store for the PROGPAN on screen (it may still wait for its password).
bool library_loaded();
// ... and may be edited.
bool library_open();

// The section the editor writes: the selector's text when it names a listed block, otherwise the
// block shown.
std::string selected_block_section();

// Discards PROGPAN and loads and shows it anew; no library stays open. Returns the new handle.
int reload_panel();
// The library of `panel` is now `store` (locked until its password is answered).
void start_library(int panel, library::LibraryStore store);
// Tells the user that an entered text holds a byte the store cannot hold (a pasted control byte).
void tell_unstorable_text();
// Puts one item into the library in memory; false, after telling the user, when the store cannot
// hold the text.
bool put_or_tell(const std::string &section, const char *item, const std::string &value);
// Writes the whole store to editor_library_path; every failure is reported.
void write_library();
// Shows the password prompt over the editor.
void ask_password();

}  // namespace library_editor

// The function blocks' windows: the palette, block placement, the block dialogs, the variable
// table and the code-template editor.
#pragma once

// Places a block of a built-in type (1 to 35) the way its palette button does.
void zelkor_place_block(int type_number);

// With no project open, asks for the new project's file and writes it empty at once (the first
// placement). false when the user left the pop-up without a path: then nothing is placed.
bool zelkor_make_project_for_first_block(int allow_make_directory);

// Puts a name at the end of the variable table.
void zelkor_variable_table_append(const char *name);

// Fills a block dialog's rings when the panel is fresh; the dialogs call it before use.
void zelkor_prepare_block_dialog(int panel_resource_id);

// Resource id of a block type's dialog panel; 0 for a type without one.
int zelkor_block_dialog_panel_id(int type_number);

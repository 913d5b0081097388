// What the column takes from the rest of the program: the project state, the edit modes, the panel
// table and the busy indicator.
#pragma once

#include "blocks/edit_modes.h"
#include "brivale_uir.h"
#include "ini.h"
#include "project_file.h"
#include "shell/busy.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace column {

// The palette's edit-mode toggles.
inline constexpr int toggle_delete = BTN_DEL_CTRL;
inline constexpr int toggle_insert = BTN_INSERT_CTRL;
inline constexpr int toggle_replace = BTN_REPLACE_CTRL;

inline int fronpan() { return panel_handle(FRONPAN); }
inline int controlpan() { return panel_handle(controlpan_id); }

}  // namespace column

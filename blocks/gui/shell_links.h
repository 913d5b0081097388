// What the blocks' windows use from the project files, the busy indicator and the block column,
// gathered in one place.
#pragma once

#include "shell/busy.h"
#include "shell/column/block_column.h"
#include "shell/column/block_dialogs.h"
#include "shell/column/block_events.h"
#include "shell/column/program_list.h"
#include "shell/column/rearrange.h"
#include "shell/files/project_files.h"

// The column of block buttons on the program panel: one picture toggle button per block, 80 pixels
// apart, indented by nesting. Used by opening a project, by block insertion and by paste.
#pragma once

#include "blocks/block_types.h"

// Indentation of the next button; both do nothing while insert mode is armed.
extern int indent_step;
void ctrlYAccodinateAdd(void);
void ctrlYAccodinateSub(void);

// Creates the button of a block at next_block_top / block_left on the program panel as the block
// type table gives it (label, bitmap, 37 by 37, structure colours, event handler), makes it
// current_block_button_id and moves next_block_top one step down. Indentation is the caller's
// (it differs between insertion and loading). A library block passes its own label, icon and kind.
// Returns the new control id, or a negative code when the button could not be made.
int zelkor_new_block_button(const blocks::BlockType& type, const char* label = nullptr,
                            const char* image = nullptr, int library_kind = 0);

// Scrolls the program panel so that the block's button shows, above the banner at the bottom of
// the view, when it lies outside it (a block just placed or pasted); the fixed controls follow as
// after the user's scrolling.
void zelkor_show_block_button(int button);

// Rebuilds the column and the program list from the project store, as opening a project does:
// waiting panel up and palette dimmed while it works (the start-up hand-off dims the palette
// first), one button per block with its tooltip, stale "zelkor_control_ID" items rewritten,
// define-variable names added to the variable table (not on a paste's reload), next_block_top set
// after the last block. A block whose type the table does not know gets no button and keeps its
// slot.
void zelkor_rebuild_block_column(int from_handoff);

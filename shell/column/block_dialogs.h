// Which dialog re-opens a block of a given type, and how it is filled from the block's section.
// Each dialog adds one registration (at start-up, or statically).
#pragma once

// fill sets the dialog's own controls from the block's section of the project store (the decimal
// section name). Before it runs, the comment text box (control 5) has been emptied and set to the
// block's comment (type 1: the system-initialisation comment); the library block's dialog (type
// 100) fills its comment box itself and gets a freshly loaded copy of its panel each time.
using BlockDialogFill = void (*)(int panel_handle, const char* section);

void register_block_dialog(int type, int panel_resource_id, BlockDialogFill fill);

struct BlockDialog {
  int panel_resource_id = 0;
  BlockDialogFill fill = nullptr;
};
// nullptr when no dialog is registered for the type.
const BlockDialog* find_block_dialog(int type);

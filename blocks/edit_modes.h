// Edit modes of the block column: which palette toggle is armed, which step waits for its end,
// and the finishing steps that bring the column back to normal. Process-wide, GUI thread only.
#pragma once

// Mirror the palette toggles BTN_DEL_CTRL (38), BTN_INSERT_CTRL (39), BTN_REPLACE_CTRL (40).
extern int mode_delete_flag;
extern int mode_insert_flag;
extern int mode_replace_flag;
// An insert after a block / a replace was confirmed and waits for the new block.
extern char insert_pending;
extern char replace_pending;
// The end of the column, saved when a delete, insert, replace or dialog re-open began.
extern int saved_next_top;
// A block's dialog was re-opened by a double click and is still up.
extern int editing_existing_block;

// The three finishing steps, and the closing steps every block dialog runs when it closes
// (edit, replace, insert finish in that order).
void zelkor_replace_finish(void);
void zelkor_insert_finish(void);
void zelkor_edit_finish(void);
void zelkor_closing_steps(void);

// Delete or insert mode is armed: quitting and closing wait for the operation to finish.
inline bool delete_or_insert_flag_set() { return mode_insert_flag != 0 || mode_delete_flag != 0; }

// True while an insert, a replace or a re-opened dialog has not finished: next_block_top then
// points into the column, so nothing may switch the modes until the step ends.
bool zelkor_edit_step_pending(void);

// Palette toggle callbacks (bound by name in the resource).
int zelkor_delete_ctrl_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2);
int zelkor_insert_control_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                   int eventData2);
int zelkor_replace_control_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2);

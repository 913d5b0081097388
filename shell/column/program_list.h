// The program list beside the block column: one line per block, comment labels beside the
// buttons of ticked lines, and export of the program's frame or comments to a text file.
#pragma once

// Rebuilds the list from the project store and sets the program panel's title.
void zelkor_refresh_ctrl_list(void);
// The same, for a list that matched the store until the blocks from position `from` on moved by
// `shift` slots (a delete: -1; room made for new blocks: their number) and the count changed with
// them: only the lines of blocks that no line stands for yet are read.
void zelkor_refresh_ctrl_list_after_move(int from, int shift);
// The same, for a list that matched the store until the block at `position` changed, and maybe
// the count by a block added at the end.
void zelkor_refresh_ctrl_list_line(int position);

// Forgets the comment labels without discarding them (their panel was discarded: close, paste).
void zelkor_forget_comment_labels(void);

// The list's callback: double click, right click, mark state change, and commit (pairing).
int zelkor_list_ctrls_doubleclick_callback(int panel, int control, int event, void* callbackData,
                                           int eventData1, int eventData2);
void zelkor_list_rightclick_eventcallback(int menuBar, int menuItem, void* callbackData, int panel);
void zelkor_list_export_explaination_eventcallback(int menuBar, int menuItem, void* callbackData, int panel);
void Zelkor_Check_all_Ctrls_eventcallback(int menuBar, int menuItem, void* callbackData, int panel);
void Zelkor_Exit_Check_all_Ctrls_eventcallback(int menuBar, int menuItem, void* callbackData, int panel);

// The comment labels shown now (control ids on the program panel).
int comment_label_count(void);
int comment_label_id(int k);

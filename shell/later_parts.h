// Functions and flags of parts of the main program that join it later. They are declared weak: a
// part that is linked in supplies them, and until then they are null. The shell then leaves the
// command dimmed or the step out, so nothing pretends to work. Every one of them is a plain C++
// function with exactly this signature (or a plain int), defined once by its owner.
#pragma once

#define BRIVALE_LATER __attribute__((weak))

// Edit modes (blocks).
extern int mode_delete_flag BRIVALE_LATER;
extern int mode_insert_flag BRIVALE_LATER;
// Delete or insert mode is armed: quitting and closing wait for the operation to finish.
inline bool delete_or_insert_armed()
{
    return (&mode_insert_flag && mode_insert_flag != 0) || (&mode_delete_flag && mode_delete_flag != 0);
}

// Block column and program list.
// Rebuilds the column and the list from the project store (from_handoff: the start-up hand-off).
void zelkor_rebuild_block_column(int from_handoff) BRIVALE_LATER;
// The picture panel is shown (the block events read it).
extern int pic_panel_shown BRIVALE_LATER;
void zelkor_refresh_ctrl_list() BRIVALE_LATER;
int zelkor_list_ctrls_doubleclick_callback(int panel, int control, int event, void *callbackData,
                                           int eventData1, int eventData2) BRIVALE_LATER;
void Zelkor_Check_all_Ctrls_eventcallback(int menuBar, int menuItem, void *callbackData, int panel) BRIVALE_LATER;
void Zelkor_Exit_Check_all_Ctrls_eventcallback(int menuBar, int menuItem, void *callbackData, int panel) BRIVALE_LATER;
void ReArrangeProgrammeCallBack(int menuBar, int menuItem, void *callbackData, int panel) BRIVALE_LATER;
// Forgets the comment labels of the discarded program panel.
void zelkor_forget_comment_labels() BRIVALE_LATER;

// Copy and paste.
void zelkor_copy_ctrls_callback(int menuBar, int menuItem, void *callbackData, int panel) BRIVALE_LATER;
void Zelkor_Paste_Ctrl_callback(int menuBar, int menuItem, void *callbackData, int panel) BRIVALE_LATER;

// Structure pairing.
void Zelkor_Refresh_Structure_Panel_Parameters() BRIVALE_LATER;
void Zelkor_Programme_Struct_Edit_callback(int menuBar, int menuItem, void *callbackData, int panel) BRIVALE_LATER;

// Serial terminal.
void zelkor_show_com_assistant_callback(int menuBar, int menuItem, void *callbackData, int panel) BRIVALE_LATER;

// Code generation and compiler settings.
void zelkor_build_keil_callback(int menuBar, int menuItem, void *callbackData, int panel) BRIVALE_LATER;
void zelkor_genarate_hex_callback(int menuBar, int menuItem, void *callbackData, int panel) BRIVALE_LATER;

// Library panel (its button ids are cleared before the event loop).
extern unsigned char userlib_button_ids[] BRIVALE_LATER;
inline constexpr int userlib_button_ids_size = 1000;

// Events of the block buttons: delete, insert after and replace from the palette's edit modes or
// the right-click menu, re-opening a block's dialog, and the picture of a block's parameters.
#pragma once

// The picture panel is shown (the picture follows the block under the mouse only then).
extern int pic_panel_shown;
// The block button that last got the focus.
extern int last_focused_block;

// Buttons of blocks without a dialog: right click and commit.
int zelkor_system_init_installevent_function_2(int panel, int control, int event, void* callbackData,
                                               int eventData1, int eventData2);
// Buttons of blocks with a dialog: also double click, got focus and mouse move.
int zelkor_system_init_installevent_function(int panel, int control, int event, void* callbackData,
                                             int eventData1, int eventData2);
// The two items of the block pop-up menu (callback data 3: delete, 4: insert after).
void zelkor_ctrl_rightclick_eventcallback(int menuBar, int menuItem, void* callbackData, int panel);

// The picture panel shows nothing (no program is open), and the next block to get the focus fills it.
void zelkor_clear_parameter_picture();
// The picture of the block it shows, taken again (after a skin change, in the new look).
void zelkor_redraw_parameter_picture();

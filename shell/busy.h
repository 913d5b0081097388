// The busy indicator that locks the main windows around longer work, and the program explanation
// shown in a text box of the program panel.
#pragma once

#include <string>

// busy not 0: dims the main windows and shows the waiting panel; 0: undoes any number of "on".
void zelkor_user_interface_process(char busy);

inline constexpr const char *explanation_section = "zelkor_programme_explaination";
inline constexpr const char *explanation_item = "zelkor_programme_explaination_text";
// The largest explanation the store holds (bytes, without the terminator).
inline constexpr std::size_t explanation_limit = 99999;

// The explanation after pasting `clipboard` at the end of `text`; false when it would not fit.
bool append_to_explanation(const std::string &text, const std::string &clipboard, std::string &result);

int zelkor_display_programme_explaination_callback(int panel, int control, int event, void *callbackData,
                                                   int eventData1, int eventData2);
int zelkor_textbxox_programme_explaination_callback(int panel, int control, int event, void *callbackData,
                                                    int eventData1, int eventData2);
void zelkor_ExplainationTextBox_Copy_eventcallback(int menuBar, int menuItem, void *callbackData, int panel);
void zelkor_ExplainationTextBox_Paste_eventcallback(int menuBar, int menuItem, void *callbackData, int panel);

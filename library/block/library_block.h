// The library block (type 100): its insertion from the library panel, its parameter panel built
// from the library block's description, and what OK writes. The builders here are pure.
#pragma once

#include <string>
#include <vector>

#include "blocks/block_items.h"
#include "library/files/library_file.h"

namespace library_block {

inline constexpr const char* stored_name = "userlib ctrl";
inline constexpr const char* extra_text_item = "zelkor_user_input_programme_textbox";

// The items the insertion writes into the new block's section, in order.
blocks::Items insertion_items(int button_id, const std::string& library_reference, int block_number);

// Where the fields of the parameter panel go and how the panel grows. Entry 0 is the return
// variable, entry k argument k.
struct Field {
  int entry;
  int top;
  std::string label;
};
struct PanelPlan {
  bool no_parameters = false;  // the "no parameters" text instead of fields
  std::vector<Field> fields;
  int shift = 0;               // how far the resource's controls move down
  int width = 0, height = 0;   // the panel's size afterwards
  bool scroll_bar = false;
};
PanelPlan plan_panel(const library::BlockDescription& block, int ok_top, int panel_width, int panel_height);

// Argument count as the panel builds it: 0 to library::max_arguments.
int shown_arguments(const library::BlockDescription& block);

// Whether the parameter panel's browser is sent to the block's web address: only web pages
// (http or https). A library file comes from anyone; it must not point the browser at the user's
// own files or at other schemes.
bool shows_web_address(const std::string& address);

// OK: the field texts by entry, the comment and the extra C text become items, or a refusal when
// a text is too long for the program to keep.
blocks::BlockBuild ok_items(const PanelPlan& plan, const std::vector<std::string>& texts_by_entry,
                            const std::string& comment, const std::string& extra_text);

}  // namespace library_block

// Callbacks of the parameter panel and the block buttons of the library panel.
int zelkor_userlib_get_parameter_ok_callback(int panel, int control, int event, void* callbackData, int eventData1,
                                             int eventData2);
int zelkor_userlib_get_parameter_cancle_callback(int panel, int control, int event, void* callbackData,
                                                 int eventData1, int eventData2);
int zelkor_PANEL_LIBG_user_input_programme_callback(int panel, int control, int event, void* callbackData,
                                                    int eventData1, int eventData2);
int zelkor_call_design_tools_for_current_ctrl_callback(int panel, int control, int event, void* callbackData,
                                                       int eventData1, int eventData2);

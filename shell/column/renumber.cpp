#include "shell/column/renumber.h"

#include <string>

#include "brivale_uir.h"
#include "project_file.h"
#include "runtime.h"
#include "shell/panels.h"

namespace {

constexpr int step = ZELKOR_BLOCK_SECTION_STEP;
constexpr int first_section = ZELKOR_FIRST_BLOCK_SECTION;

std::string decimal(int n) { return std::to_string(n); }

// The button of the block in section; 0 when the section names none.
int button_of(int section) {
  char text[200] = "";
  int found = 0, id = 0;
  Zelkor_read_file_Ini(project_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "",
                       decimal(section).c_str(), "zelkor_control_ID", &found, text, 100);
  return found == 1 && zelkor_strict_decimal(text, &id) && id > 0 ? id : 0;
}

void move_button(int section, int top) {
  if (int id = button_of(section)) SetCtrlAttribute(panel_handle(FRONPAN), id, ATTR_TOP, top);
}

void dim_palette(int dimmed) { SetPanelAttribute(panel_handle(controlpan_id), ATTR_DIMMED, dimmed); }

}  // namespace

// The sections are renamed first: the store refuses a run it cannot move before it changes any of
// it, so a refusal leaves every section and button where it was.
int zelkor_rebuild_file_after_insert_ctrl(int S) {
  const int count = zelkor_return_all_ctrl_numbers("");
  dim_palette(1);
  const int position = (S - first_section) / step;
  const int last = zelkor_block_section(count - 1);
  if (last >= S + step &&
      Zelkor_rename_node_Ini(project_store, ini_shift_0, ini_shift_1, "", decimal(S + step).c_str(),
                             decimal(last).c_str(), "\1", step) != 0) {
    dim_palette(0);
    return 0;
  }
  // The block at position j - 1 now lives in the section of position j; its button moves one step.
  for (int j = count; j >= position + 2; --j) move_button(zelkor_block_section(j), zelkor_block_section(j) - step);
  dim_palette(0);
  return 1;
}

int zelkor_rebuild_file_after_del_ctrl(int S) {
  const int count = zelkor_return_all_ctrl_numbers("");
  dim_palette(1);
  const int position = (S - first_section) / step;
  const int last = zelkor_block_section(count - 1);
  // Moving the run down replaces section S; with nothing after it, S is removed on its own.
  if (last >= S + step) {
    if (Zelkor_rename_node_Ini(project_store, ini_shift_0, ini_shift_1, "", decimal(S + step).c_str(),
                               decimal(last).c_str(), "\0", step) != 0) {
      dim_palette(0);
      return 0;
    }
  } else {
    Zelkor_delete_section_Ini(project_store, ini_shift_0, ini_shift_1, "", decimal(S).c_str(), "");
  }
  // The block that was in section X now lives one step lower; its button goes one step above that.
  for (int p = position + 1; p < count; ++p) {
    const int section = zelkor_block_section(p);
    move_button(section - step, section - 2 * step);
  }
  const int remaining = count > 0 ? count - 1 : 0;
  Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status, "zelkor_ctrl_numbers_section",
                 "zelkor_ctrl_numbers_key", decimal(remaining).c_str());
  dim_palette(0);
  return 1;
}

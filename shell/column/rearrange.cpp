#include "rearrange.h"

#include <string>
#include <vector>

#include "column_links.h"
#include "column_store.h"
#include "column_text.h"
#include "runtime.h"

void reArrangeCtrls(void) {
  IniText store = project_store;
  const int count = column::strict_block_count(store);
  const int wait = panel_handle(PANEL_WAIT);
  InstallPopup(wait);
  SetPanelAttribute(column::controlpan(), ATTR_DIMMED, 1);

  std::vector<column::ArrangeBlock> blocks(count);
  std::vector<int> buttons(count);
  for (int i = 0; i < count; ++i) {
    const std::string section = column::section_name(column::block_section(i));
    blocks[i].no = column::read_item(store, section, "zelkor_control_NO", 200);
    buttons[i] = column::stored_control_id(store, column::block_section(i));
    if (blocks[i].no == "100")
      blocks[i].library_kind = column::read_library_block(column::read_item(store, section, "zelkor_parameter_1"),
                                                          column::read_item(store, section, "zelkor_parameter_2"))
                                   .kind;
  }
  const std::vector<std::optional<int>> lefts = column::arranged_lefts(blocks);
  const int panel = column::fronpan();
  for (int i = 0; i < count; ++i)
    if (lefts[i] && buttons[i] != 0) SetCtrlAttribute(panel, buttons[i], ATTR_LEFT, *lefts[i]);

  HidePanel(wait);
  SetPanelAttribute(column::controlpan(), ATTR_DIMMED, 0);
}

void ReArrangeProgrammeCallBack(int menuBar, int menuItem, void* callbackData, int panel) { reArrangeCtrls(); }

RT_CALLBACK(ReArrangeProgrammeCallBack);

// The lines of the program list that carry a check mark, in list order.
#pragma once

#include <algorithm>
#include <vector>

#include "brivale_uir.h"
#include "runtime.h"
#include "shell/panels.h"

inline int program_list_line_count() {
  int count = 0;
  GetNumListItems(panel_handle(FRONPAN), LISTBOX_CTRLS, &count);
  return std::max(count, 0);
}

inline std::vector<int> ticked_program_list_lines() {
  const int panel = panel_handle(FRONPAN);
  std::vector<int> lines;
  for (int i = 0, count = program_list_line_count(); i < count; ++i) {
    int checked = 0;
    IsListItemChecked(panel, LISTBOX_CTRLS, i, &checked);
    if (checked) lines.push_back(i);
  }
  return lines;
}

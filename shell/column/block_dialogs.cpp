#include "block_dialogs.h"

#include <map>

namespace {

std::map<int, BlockDialog>& dialogs() {
  static std::map<int, BlockDialog> table;
  return table;
}

}  // namespace

void register_block_dialog(int type, int panel_resource_id, BlockDialogFill fill) {
  dialogs()[type] = BlockDialog{panel_resource_id, fill};
}

const BlockDialog* find_block_dialog(int type) {
  auto found = dialogs().find(type);
  return found == dialogs().end() ? nullptr : &found->second;
}

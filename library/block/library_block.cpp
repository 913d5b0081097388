// The library block's insertion, its parameter panel and the panel's buttons.
#include "library/block/library_block.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "blocks/block_types.h"
#include "blocks/edit_modes.h"
#include "blocks/gui/block_gui.h"
#include "blocks/gui/dialog_frame.h"
#include "blocks/gui/gui_common.h"
#include "blocks/gui/shell_links.h"
#include "brivale_uir.h"
#include "codegen/file_paths.h"
#include "library/panel/library_panel.h"
#include "project_file.h"
#include "runtime.h"
#include "shell/panels.h"
#ifdef BRIVALE_LIBRARY_WEB
#include "runtime_web.h"
#endif

namespace library_block {
namespace {

const char* const no_parameters_text = "您好！此控件无配置参数！谢谢！";
const char* const no_tool_message = "您好，此控件无辅助设计设计工具!";
const char* const no_tool_title = "brivale提示信息--此控件无辅助设计工具！";
const char* const tool_outside_message = "您好，此控件的辅助设计工具不在程序目录下的两级文件夹中，不能打开！";

constexpr int field_left = 50;
constexpr int field_width = 380;
constexpr int moved_buttons[] = {PANEL_LIBG_BTN_USERLIB_OK, PANEL_LIBG_BTN_USERLIB_CANCLE, PANEL_LIBG_BTN_CALL_TOOLS};
constexpr int moved_boxes[] = {PANEL_LIBG_TEXTBOX_FUNEXPLAIN, PANEL_LIBG_WEBBROWSER, PANEL_LIBG_TEXTBOX_USR_EXPLAIN,
                               PANEL_LIBG_TEXTBOX_USER_INPU_PRO};

// What one loaded parameter panel was built from; kept with the panel, so a picture of another
// block taken while it is up cannot change what its OK writes.
struct BuiltPanel {
  PanelPlan plan;
  std::map<int, int> field_ids;  // entry -> control
  std::string design_tool;
};
std::map<int, BuiltPanel>& built_panels() {
  static std::map<int, BuiltPanel> panels;
  return panels;
}

std::string program_dir() {
  char directory[MAX_PATHNAME_LEN] = "";
  GetProjectDir(directory);
  return directory;
}

// A stored "x.exe" names the program "x" here, as the launch takes it.
bool program_exists(const std::string& path) {
  if (codegen::paths::regular_file(path)) return true;
  const std::size_t n = path.size();
  return n > 4 && strcasecmp(path.c_str() + n - 4, ".exe") == 0 && codegen::paths::regular_file(path.substr(0, n - 4));
}

library::BlockDescription read_description(const std::string& reference, int block_number) {
  library::LibraryStore store;
  if (const auto path = library::library_path(program_dir(), reference)) store.read(*path);
  return library::read_block(store, block_number);
}

int attribute(int panel, int control, int which) {
  int value = 0;
  GetCtrlAttribute(panel, control, which, &value);
  return value;
}

void show_web_address(int panel, const std::string& address) {
#ifdef BRIVALE_LIBRARY_WEB
  if (!library_block::shows_web_address(address)) return;
  CAObjHandle browser = 0;
  if (GetObjHandleFromActiveXCtrl(panel, PANEL_LIBG_WEBBROWSER, &browser) >= 0)
    WebBrowser_Navigate(browser, address.c_str());
#else
  (void)panel;
  (void)address;
#endif
}

// Forgets panels that are gone (pictures of blocks are built and discarded at once).
void forget_discarded_panels() {
  for (auto it = built_panels().begin(); it != built_panels().end();) {
    int width = 0;
    it = GetPanelAttribute(it->first, ATTR_PANEL_WIDTH, &width) < 0 ? built_panels().erase(it) : std::next(it);
  }
}

// Builds a loaded panel for the block. stored_section: the block's section in the project when
// the panel is re-opened (its values are shown), nullptr at insertion.
void build_panel(int panel, const library::BlockDescription& block, const char* stored_section) {
  forget_discarded_panels();
  BuiltPanel& built = built_panels()[panel];
  built = BuiltPanel{};
  built.design_tool = block.design_tool;
  show_web_address(panel, block.web_address);
  ResetTextBox(panel, PANEL_LIBG_TEXTBOX_FUNEXPLAIN, block.explanation.c_str());

  int panel_width = 0, panel_height = 0;
  GetPanelAttribute(panel, ATTR_PANEL_WIDTH, &panel_width);
  GetPanelAttribute(panel, ATTR_PANEL_HEIGHT, &panel_height);
  const int ok_top = attribute(panel, PANEL_LIBG_BTN_USERLIB_OK, ATTR_TOP);
  built.plan = plan_panel(block, ok_top, panel_width, panel_height);
  const PanelPlan& plan = built.plan;

  if (plan.no_parameters) NewCtrl(panel, CTRL_TEXT_MSG, no_parameters_text, 30, field_left);
  for (const Field& field : plan.fields) {
    const int id = NewCtrl(panel, CTRL_STRING, field.label.c_str(), field.top, field_left);
    if (id < 0) continue;
    built.field_ids[field.entry] = id;
    SetCtrlAttribute(panel, id, ATTR_LABEL_LEFT, field_left);
    SetCtrlAttribute(panel, id, ATTR_WIDTH, field_width);
    if (stored_section)
      SetCtrlVal(panel, id,
                 blocks_gui::read_project_item(stored_section, blocks::parameter_item_name(field.entry + 3).c_str())
                     .c_str());
  }
  if (plan.shift > 0) {
    for (int control : moved_buttons)
      SetCtrlAttribute(panel, control, ATTR_TOP, attribute(panel, control, ATTR_TOP) + plan.shift);
    for (int control : moved_boxes) {
      SetCtrlAttribute(panel, control, ATTR_TOP, attribute(panel, control, ATTR_TOP) + plan.shift);
      SetCtrlAttribute(panel, control, ATTR_WIDTH, field_width);
    }
  }
  SetPanelAttribute(panel, ATTR_PANEL_WIDTH, plan.width);
  SetPanelAttribute(panel, ATTR_PANEL_HEIGHT, plan.height);
  if (plan.scroll_bar) SetPanelAttribute(panel, ATTR_SCROLL_BARS, VAL_VERT_SCROLL_BAR);

  if (stored_section) {
    ResetTextBox(panel, PANEL_LIBG_TEXTBOX_USR_EXPLAIN,
                 blocks_gui::read_project_item(stored_section, blocks::comment_item).c_str());
    ResetTextBox(panel, PANEL_LIBG_TEXTBOX_USER_INPU_PRO,
                 blocks_gui::read_project_item(stored_section, extra_text_item).c_str());
  }
  SetPanelAttribute(panel, ATTR_MOVABLE, 0);
}

// Re-open and picture of a placed block: the shell hands over a freshly loaded panel.
void fill_from_section(int panel, const char* section) {
  const std::string reference = blocks_gui::read_project_item(section, "zelkor_parameter_1");
  int block_number = -1;
  zelkor_strict_decimal(blocks_gui::read_project_item(section, "zelkor_parameter_2").c_str(), &block_number);
  build_panel(panel, read_description(reference, block_number), section);
}

const bool dialog_registered = [] {
  register_block_dialog(blocks::library_block_type, PANEL_LIBG, fill_from_section);
  return true;
}();

void insert_block(int control) {
  zelkor_user_interface_process(1);
  const int position = library_panel::listed_position(control);
  const int block_number = position <= 0 ? 1 : position;
  const std::string reference = library_panel::listed_library_relative_path;
  const library::BlockDescription block = read_description(reference, block_number);
  const bool replacing = mode_replace_flag && replace_pending;
  const bool inserting = mode_insert_flag != 0;

  if (!replacing && blocks_gui::program_full()) {
    zelkor_user_interface_process(0);
    blocks_gui::tell_program_full();
    return;
  }
  const bool end = block.kind == library::kind_routine_end;
  if (end) {
    ctrlYAccodinateSub();
    if (project_store) reArrangeCtrls();
  }
  // The library's name comes from a file name: the store may refuse it, and then nothing is placed.
  if (!blocks_gui::project_items_fit(blocks_gui::decimal(next_block_top + ZELKOR_BLOCK_SECTION_STEP),
                                     insertion_items(0, reference, block_number))) {
    if (end) ctrlYAccodinateAdd();
    zelkor_user_interface_process(0);
    blocks_gui::tell(blocks_gui::items_refused_message, blocks::input_refused_title);
    return;
  }
  if (!blocks_gui::project_open() && !zelkor_make_project_for_first_block(1)) {
    if (end) ctrlYAccodinateAdd();  // nothing was placed: the column keeps its indentation
    zelkor_user_interface_process(0);
    return;
  }
  const std::string icon = library::icon_path(program_dir(), block.icon).value_or("");
  const int button = zelkor_new_block_button(*blocks::find_block_type(blocks::library_block_type),
                                             block.name.c_str(), icon.c_str(), block.kind);
  // Checked above; the store's own failure (memory) is all that is left.
  const std::string section = blocks_gui::decimal(next_block_top);
  const blocks::Items items = insertion_items(button, reference, block_number);
  (void)(inserting ? blocks_gui::write_inserted_block_section(section, items)
                   : blocks_gui::write_project_items(section, items));
  if (!replacing) zelkor_detect_control_numbers_in_file();
  if (block.kind == library::kind_routine_start) ctrlYAccodinateAdd();
  if (end) reArrangeCtrls();
  if (button > 0) zelkor_show_block_button(button);

  const int panel = LoadPanel(0, "brivale.uir", PANEL_LIBG);
  if (panel >= 0) {
    place_for_instance(panel);
    build_panel(panel, block, nullptr);
    InstallPopup(panel);
  } else {
    zelkor_closing_steps();  // no panel came up to end the placement
  }
  zelkor_refresh_ctrl_list();
  zelkor_user_interface_process(0);
}

void close_panel(int panel) {
  built_panels().erase(panel);
  DiscardPanel(panel);
}

}  // namespace
}  // namespace library_block

using library_block::built_panels;

int zelkor_userlib_new_ctrl_callback(int, int control, int event, void*, int, int) {
  if (event == EVENT_COMMIT) library_block::insert_block(control);
  return 0;
}

int zelkor_userlib_get_parameter_ok_callback(int panel, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  blocks_gui::OkSteps steps;
  steps.build = [](int panel) {
    const library_block::BuiltPanel& built = built_panels()[panel];
    std::vector<std::string> texts;
    for (const auto& [entry, id] : built.field_ids) {
      if (static_cast<int>(texts.size()) <= entry) texts.resize(entry + 1);
      texts[entry] = blocks_gui::read_text(panel, id);
    }
    return library_block::ok_items(built.plan, texts, blocks_gui::read_text(panel, PANEL_LIBG_TEXTBOX_USR_EXPLAIN),
                                   blocks_gui::read_text(panel, PANEL_LIBG_TEXTBOX_USER_INPU_PRO));
  };
  steps.after_hide = [panel](const blocks::BlockBuild&) { library_block::close_panel(panel); };
  blocks_gui::run_ok_frame(panel, steps);
  return 0;
}

int zelkor_userlib_get_parameter_cancle_callback(int panel, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  blocks_gui::run_cancel_frame(panel);
  library_block::close_panel(panel);
  return 0;
}

int zelkor_PANEL_LIBG_user_input_programme_callback(int panel, int control, int event, void*, int, int) {
  if (event != EVENT_RIGHT_CLICK) return 0;
  char* text = nullptr;
  int available = 0;
  ClipboardGetText(&text, &available);
  if (available && text) ResetTextBox(panel, control, text);
  std::free(text);
  return 0;
}

int zelkor_call_design_tools_for_current_ctrl_callback(int panel, int, int event, void*, int, int) {
  if (event != EVENT_COMMIT) return 0;
  const std::string stored = built_panels()[panel].design_tool;
  if (stored.empty()) {
    MessageBoxA(nullptr, library_block::no_tool_message, library_block::no_tool_title, MB_YESNO | MB_ICONWARNING);
    return 0;
  }
  const std::vector<std::string> places = library::design_tool_paths(library_block::program_dir(), stored);
  if (places.empty()) {
    MessageBoxA(nullptr, library_block::tool_outside_message, library_block::no_tool_title, MB_OK | MB_ICONWARNING);
    return 0;
  }
  const auto found = std::find_if(places.begin(), places.end(), library_block::program_exists);
  if (found == places.end()) {
    const std::string text = "您好，找不到此控件的辅助设计工具：" + places.front() + "，不能打开！";
    MessageBoxA(nullptr, text.c_str(), library_block::no_tool_title, MB_OK | MB_ICONWARNING);
    return 0;
  }
  const char* const no_arguments[] = {nullptr};
  if (LaunchProgram(found->c_str(), no_arguments) != 0) {
    const std::string text = "您好，此控件的辅助设计工具" + *found + "无法启动！";
    MessageBoxA(nullptr, text.c_str(), library_block::no_tool_title, MB_OK | MB_ICONWARNING);
  }
  return 0;
}

RT_CALLBACK(zelkor_userlib_new_ctrl_callback);
RT_CALLBACK(zelkor_userlib_get_parameter_ok_callback);
RT_CALLBACK(zelkor_userlib_get_parameter_cancle_callback);
RT_CALLBACK(zelkor_PANEL_LIBG_user_input_programme_callback);
RT_CALLBACK(zelkor_call_design_tools_for_current_ctrl_callback);

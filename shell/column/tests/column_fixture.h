// A headless main program with a fresh program panel and a project store built item by item, for
// the tests of the block column, its events and the program list.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "block_column.h"
#include "blocks/block_types.h"
#include "blocks/edit_modes.h"
#include "brivale_uir.h"
#include "column_store.h"
#include "column_text.h"
#include "ini_access.h"
#include "program_list.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace column_test {

inline int fronpan() { return panel_handle(FRONPAN); }
inline int controlpan() { return panel_handle(controlpan_id); }

inline std::string program_dir() {
  char directory[MAX_PATHNAME_LEN] = "";
  GetProjectDir(directory);
  return directory;
}

// A name or value as the access layer stores it.
inline std::string shifted_text(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(static_cast<unsigned char>(c) + ini_shift_1);
  return out;
}

class ColumnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_test::start();
    // Library files the tests write stay with this test.
    rt_test::usePrivateProgramDirectory();
    static const bool loaded = load_all_panels() == 0;
    ASSERT_TRUE(loaded);
    rt_test::clearAnswers();
    rt_test::clearRecords();
    DiscardPanel(fronpan());
    const int panel = LoadPanel(0, "brivale.uir", FRONPAN);
    ASSERT_GE(panel, 0);
    set_panel_handle(FRONPAN, panel);
    DisplayPanel(panel);
    DisplayPanel(controlpan());
    zelkor_forget_comment_labels();
    next_block_top = column::first_block_top;
    block_left = column::column_left;
    mode_delete_flag = mode_insert_flag = mode_replace_flag = 0;
    insert_pending = replace_pending = 0;
    editing_existing_block = 0;
    saved_next_top = 0;
    count_ = 0;
    project_reload_flag = 0;
    for (int toggle : {38, 39, 40}) SetCtrlVal(controlpan(), toggle, 0);
    SetCtrlAttribute(controlpan(), 38, ATTR_DIMMED, 0);
    SetCtrlAttribute(controlpan(), 39, ATTR_DIMMED, 0);
    if (project_store) Ini_Dispose(project_store);
    project_store = Ini_New(1);
    folder_ = std::filesystem::temp_directory_path() /
              ("column_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A process id comes round again, and a child that ended by _Exit left its folder behind.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::strcpy(project_path, (folder_ / "prog.vlx").c_str());
  }

  void TearDown() override {
    EXPECT_EQ(rt_test::pendingAnswers(), 0);
    for (int popup; (popup = rt_test::topPopup()) != 0;) HidePanel(popup);
    std::filesystem::remove_all(folder_);
  }

  static void put(const std::string& section, const char* item, const std::string& value) {
    EXPECT_TRUE(column::write_item(project_store, section, item, value)) << section << " " << item;
  }
  static std::string get(const std::string& section, const char* item) {
    return column::read_item(project_store, section, item);
  }
  static std::string section_of(int position) { return std::to_string(column::block_section(position)); }

  // Appends a block as a placement writes it, with a comment and extra items.
  void add_block(int type, const std::string& comment = "",
                 std::vector<std::pair<const char*, std::string>> extra = {}) {
    const int position = count_;
    const std::string section = section_of(position);
    if (const blocks::BlockType* t = blocks::find_block_type(type)) {
      for (const blocks::Item& item : blocks::new_block_section_items(*t, 1000 + position))
        put(section, item.name.c_str(), item.value);
    } else {
      put(section, "zelkor_control_NO", std::to_string(type));
      put(section, "zelkor_ctrl_cn_name", "未知块");
      put(section, "zelkor_control_ID", std::to_string(1000 + position));
    }
    if (!comment.empty()) put(section, blocks::comment_item, comment);
    for (auto& [item, value] : extra) put(section, item, value);
    set_count(++count_);
  }
  void set_count(int count) {
    count_ = count;
    put("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", std::to_string(count));
  }

  void open_column() { zelkor_rebuild_block_column(0); }

  // The button of the block at position, as its section names it.
  static int button(int position) { return column::stored_control_id(project_store, column::block_section(position)); }
  static int attr(int control, int attribute) {
    int value = -12345;
    EXPECT_GE(GetCtrlAttribute(fronpan(), control, attribute, &value), 0) << "control " << control;
    return value;
  }
  static std::string label_of(int control) {
    char text[300] = "";
    GetCtrlAttribute(fronpan(), control, ATTR_LABEL_TEXT, text);
    return text;
  }
  static std::vector<std::string> list_lines() {
    int count = 0;
    GetNumListItems(fronpan(), LISTBOX_CTRLS, &count);
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
      char text[300] = "";
      GetLabelFromIndex(fronpan(), LISTBOX_CTRLS, i, text, sizeof text);
      lines.push_back(text);
    }
    return lines;
  }
  static bool exists(int control) {
    int value = 0;
    return control > 0 && GetCtrlAttribute(fronpan(), control, ATTR_TOP, &value) >= 0;
  }

  // The list's pop-up menu (the run-time's input helpers deliver no right click to a list box).
  static void right_click_list() {
    zelkor_list_ctrls_doubleclick_callback(fronpan(), LISTBOX_CTRLS, EVENT_RIGHT_CLICK, nullptr, 0, 0);
  }

  std::filesystem::path folder_;
  int count_ = 0;
};

}  // namespace column_test

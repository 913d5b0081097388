// Opening a project builds the column: buttons placed, indented, coloured and labelled as the
// block type table says, tooltips from the comments, ids written back, list lines and title.
#include "column_fixture.h"

#include <unistd.h>

namespace column_test {
namespace {

// A library file with one start node and one end node, under the program's userlib folder.
void write_library(const std::string& relative) {
  IniText library = Ini_New(1);
  auto put = [&](const char* section, const char* item, const char* value) {
    Zelkor_key_Ini(library, ini_shift_0, ini_shift_1, "", &ini_write_status, section, item, value);
  };
  put("1", "zelkor_ctrl_name", "步进电机");
  put("1", "zelkor_ctrl_ico_path", "\\col\\m.bmp");
  put("1", "zelkor_ctrl_type", "2");
  put("2", "zelkor_ctrl_name", "电机结束");
  put("2", "zelkor_ctrl_ico_path", "0");
  put("2", "zelkor_ctrl_type", "3");
  put("3", "zelkor_ctrl_name", "普通库块");
  const std::filesystem::path path = program_dir() + "/userlib" + relative;
  std::filesystem::create_directories(path.parent_path());
  ASSERT_EQ(Ini_WriteToFile(library, path.c_str()), 0);
  Ini_Dispose(library);
}

// A library whose block 1 is named `name`, with `filler` more blocks after it.
void write_named_library(const std::string& relative, const std::string& name, int filler = 0) {
  IniText library = Ini_New(1);
  auto put = [&](const std::string& section, const char* item, const std::string& value) {
    Zelkor_key_Ini(library, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item, value.c_str());
  };
  put("1", "zelkor_ctrl_name", name);
  for (int k = 2; k < filler + 2; ++k) put(std::to_string(k), "zelkor_ctrl_resource_code", std::string(150, 'a'));
  const std::filesystem::path path = program_dir() + "/userlib" + relative;
  std::filesystem::create_directories(path.parent_path());
  ASSERT_EQ(Ini_WriteToFile(library, path.c_str()), 0);
  Ini_Dispose(library);
}

struct Expected {
  const char* label;
  int left;
  int colour;  // -1: plain
  const char* image;
};

class ColumnOpenTest : public ColumnTest {
 protected:
  void build_program() {
    write_library("/coltest/motor.vlxlib");
    put(blocks::init_config_section, blocks::comment_item, "初始化注释");
    add_block(1, "自己的注释");
    add_block(2, "计数", {{"zelkor_parameter_2", "count"}});
    add_block(13, "如果");
    add_block(11);
    add_block(21);
    add_block(77, "未知");
    add_block(22);
    add_block(14);
    add_block(100, "", {{"zelkor_parameter_1", "\\coltest\\motor.vlxlib"}, {"zelkor_parameter_2", "1"}});
    add_block(5);
    add_block(100, "", {{"zelkor_parameter_1", "\\coltest\\motor.vlxlib"}, {"zelkor_parameter_2", "2"}});
    add_block(3);
  }
};

TEST_F(ColumnOpenTest, ButtonsArePlacedIndentedAndColouredByTheTable) {
  build_program();
  open_column();
  const std::string motor_icon = program_dir() + "/userlib/col/m.bmp";
  const Expected expected[] = {
      {"系统初始化", 250, -1, "icons/sys_init.bmp"},
      {"自定义变量", 250, -1, "icons/zelkor_define_varieties.bmp"},
      {"IF结构开始", 250, 0x008000, "icons/zelkor_if_start.bmp"},
      {"设定IO值", 270, -1, "icons/zelkor_set_IO.bmp"},
      {"FOR循环开始", 270, 0x00FF00, "icons/zelkor_for_start.bmp"},
      {nullptr, 0, 0, nullptr},  // type 77: no button
      {"FOR循环结束", 270, 0x00FF00, "icons/zelkor_for_end.bmp"},
      {"IF结构结束", 250, 0x008000, "icons/zelkor_if_end.bmp"},
      {"步进电机", 250, 0xFF00FF, motor_icon.c_str()},
      {"变量赋值", 270, -1, "icons/zelkor_set_variety_value.bmp"},
      {"电机结束", 250, 0xFF00FF, ""},
      {"串口初始化", 250, -1, "icons/zelkor_com_init.bmp"},
  };
  for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
    SCOPED_TRACE("block " + std::to_string(i));
    const Expected& e = expected[i];
    const int id = button(i);
    if (!e.label) {
      EXPECT_EQ(id, 0);
      EXPECT_EQ(get(section_of(i), "zelkor_control_ID"), "0");
      continue;
    }
    ASSERT_TRUE(exists(id));
    EXPECT_EQ(attr(id, ATTR_TOP), column::block_top(i));
    EXPECT_EQ(attr(id, ATTR_LEFT), e.left);
    EXPECT_EQ(attr(id, ATTR_WIDTH), 37);
    EXPECT_EQ(attr(id, ATTR_HEIGHT), 37);
    EXPECT_EQ(attr(id, ATTR_CTRL_STYLE), CTRL_PICTURE_TOGGLE_BUTTON);
    EXPECT_EQ(label_of(id), e.label);
    char image[1000] = "";
    GetCtrlAttribute(fronpan(), id, ATTR_IMAGE_FILE, image);
    if (i != 10) {
      EXPECT_EQ(std::string(image), e.image);
    }
    if (e.colour >= 0) {
      EXPECT_EQ(attr(id, ATTR_CMD_BUTTON_COLOR), e.colour);
      EXPECT_EQ(attr(id, ATTR_ON_COLOR), e.colour);
    }
  }
  EXPECT_EQ(next_block_top, column::block_top(12));
  EXPECT_EQ(block_left, 250);
  EXPECT_EQ(current_block_button_id, button(11));
}

TEST_F(ColumnOpenTest, TooltipsComeFromCommentsAndTheInitSection) {
  build_program();
  open_column();
  EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button(0)), "初始化注释");
  EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button(1)), "计数");
  EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button(2)), "如果");
  EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button(3)), "");
  // The unknown block's comment goes nowhere: its neighbour keeps its own (none).
  EXPECT_EQ(rt_test::hoverTooltip(fronpan(), button(4)), "");
}

TEST_F(ColumnOpenTest, StoredIdsNameTheNewButtons) {
  add_block(3);  // stored ids 1000 and 1001 name no control of a fresh panel
  add_block(5);
  open_column();
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(button(i), 1000 + i);
    EXPECT_EQ(attr(button(i), ATTR_TOP), column::block_top(i));
  }
}

TEST_F(ColumnOpenTest, ListLinesAndTitle) {
  build_program();
  open_column();
  const std::vector<std::string> expected = {
      "系统初始化", "自定义变量(count)", "IF结构开始", "设定IO值", "FOR循环开始", "未知块",
      "FOR循环结束", "IF结构结束", "步进电机", "变量赋值", "电机结束", "串口初始化"};
  EXPECT_EQ(list_lines(), expected);
  char title[300] = "";
  GetPanelAttribute(fronpan(), ATTR_TITLE, title);
  EXPECT_STREQ(title, "prog.vlx--brivale图形化单片机编程系统");
}

TEST_F(ColumnOpenTest, EmptyProjectGivesNoButtonsAndNoLines) {
  project_path[0] = '\0';
  open_column();
  EXPECT_EQ(next_block_top, 50);
  EXPECT_TRUE(list_lines().empty());
  char title[300] = "";
  GetPanelAttribute(fronpan(), ATTR_TITLE, title);
  EXPECT_STREQ(title, "--brivale图形化单片机编程系统");
}

int variable_table_size() {
  int count = 0;
  GetNumListItems(panel_handle(panel_c_v_id), 2, &count);
  return count;
}

std::string last_variable() {
  char text[200] = "";
  GetValueFromIndex(panel_handle(panel_c_v_id), 2, variable_table_size() - 1, text);
  return text;
}

TEST_F(ColumnOpenTest, VariableNamesJoinTheTableExceptOnAReload) {
  add_block(2, "", {{"zelkor_parameter_2", "speed"}});
  add_block(2, "", {{"zelkor_parameter_2", "dir"}});
  const int before = variable_table_size();
  open_column();
  EXPECT_EQ(variable_table_size(), before + 2);
  EXPECT_EQ(last_variable(), "dir");

  // A paste's rebuild on a fresh panel adds nothing.
  DiscardPanel(fronpan());
  set_panel_handle(FRONPAN, LoadPanel(0, "brivale.uir", FRONPAN));
  next_block_top = 50;
  project_reload_flag = 1;
  open_column();
  project_reload_flag = 0;
  EXPECT_EQ(variable_table_size(), before + 2);
  EXPECT_EQ(list_lines().size(), 2u);
}

TEST_F(ColumnOpenTest, WaitPanelAndPaletteAreReleasedAfterwards) {
  add_block(3);
  open_column();
  EXPECT_EQ(rt_test::topPopup(), 0);
  int dimmed = 1;
  GetPanelAttribute(controlpan(), ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 0);
}

// Far more blocks than a 16-bit coordinate or a 1,000-entry table holds.
TEST_F(ColumnOpenTest, LongColumnKeepsExactPositionsAndEveryCommentLabel) {
  constexpr int blocks_count = 1200;
  for (int i = 0; i < blocks_count; ++i) add_block(i % 2 ? 5 : 3, "c" + std::to_string(i));
  open_column();
  const int last = button(blocks_count - 1);
  EXPECT_EQ(attr(last, ATTR_TOP), column::block_top(blocks_count - 1));
  EXPECT_GT(column::block_top(blocks_count - 1), 32767);
  EXPECT_EQ(list_lines().size(), static_cast<size_t>(blocks_count));

  Zelkor_Check_all_Ctrls_eventcallback(0, 11, nullptr, fronpan());
  ASSERT_EQ(comment_label_count(), blocks_count);
  const int label = comment_label_id(blocks_count - 1);
  EXPECT_EQ(attr(label, ATTR_TOP), column::block_top(blocks_count - 1));
  char text[100] = "";
  GetCtrlVal(fronpan(), label, text);
  EXPECT_STREQ(text, "c1199");
  Zelkor_Exit_Check_all_Ctrls_eventcallback(0, 12, nullptr, fronpan());
  EXPECT_EQ(comment_label_count(), 0);
  EXPECT_FALSE(exists(label));
}

// Ends the process: 0 when the last of count blocks shows the library's name.
[[noreturn]] void open_and_exit(int count, const std::string& name) {
  zelkor_rebuild_block_column(0);
  char label[300] = "";
  GetCtrlAttribute(fronpan(), column::stored_control_id(project_store, column::block_section(count - 1)),
                   ATTR_LABEL_TEXT, label);
  _exit(name == label ? 0 : 1);
}

// Read again for each block, a 5 MB library took 17 ms a block: opening 1,500 of its blocks took
// about 26 s, and the child's alarm stops that.
TEST_F(ColumnOpenTest, ALargeLibraryIsReadOnceForAllItsBlocks) {
  write_named_library("/big/lib.vlxlib", "大库块", 20000);
  constexpr int count = 1500;
  for (int i = 0; i < count; ++i)
    add_block(100, "", {{"zelkor_parameter_1", "\\big\\lib.vlxlib"}, {"zelkor_parameter_2", "1"}});
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run-time has threads of its own
  EXPECT_EXIT((alarm(10), open_and_exit(count, "大库块")), ::testing::ExitedWithCode(0), "");
}

TEST_F(ColumnOpenTest, ALibraryChangedSinceItWasReadIsReadAgain) {
  write_named_library("/again/lib.vlxlib", "甲");
  EXPECT_EQ(column::read_library_block("\\again\\lib.vlxlib", "1").name, "甲");
  write_named_library("/again/lib.vlxlib", "乙乙");
  EXPECT_EQ(column::read_library_block("\\again\\lib.vlxlib", "1").name, "乙乙");
  std::filesystem::remove(program_dir() + "/userlib/again/lib.vlxlib");
  EXPECT_EQ(column::read_library_block("\\again\\lib.vlxlib", "1").name, "");
}

}  // namespace
}  // namespace column_test

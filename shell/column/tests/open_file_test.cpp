// The column through the program's own Open and Save: a project file made through the store is
// opened, edited in the middle and saved; the file read back holds the edited program.
#include "column_fixture.h"

namespace column_test {
namespace {

class ColumnOpenFileTest : public ColumnTest {};

std::vector<std::string> file_types(const std::string& path, int* count) {
  IniText store = Ini_New(1);
  Ini_ReadFromFile(store, path.c_str());
  std::vector<std::string> types;
  *count = column::strict_block_count(store);
  for (int i = 0; i < *count; ++i)
    types.push_back(column::read_item(store, std::to_string(column::block_section(i)), "zelkor_control_NO"));
  Ini_Dispose(store);
  return types;
}

TEST_F(ColumnOpenFileTest, OpenDeleteInsertAndSave) {
  for (int type : {1, 13, 11, 14, 3}) add_block(type, "c" + std::to_string(count_));
  Zelkor_SetFileSystemVersion(project_store);
  const std::string path = (folder_ / "made.vlx").string();
  ASSERT_EQ(Ini_WriteToFile(project_store, path.c_str()), 0);
  Ini_Dispose(project_store);
  project_store = nullptr;
  project_path[0] = '\0';

  rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, path);
  zelkor_file_open_callback(0, 3, nullptr, fronpan());
  ASSERT_STREQ(project_path, path.c_str());
  EXPECT_EQ(list_lines(), (std::vector<std::string>{"系统初始化", "IF结构开始", "设定IO值", "IF结构结束", "串口初始化"}));
  EXPECT_EQ(attr(button(2), ATTR_LEFT), 270);
  EXPECT_EQ(attr(button(4), ATTR_TOP), 370);

  // Delete the set-IO block inside the IF, then insert a serial initialisation after the IF start.
  SetCtrlVal(controlpan(), BTN_DEL_CTRL, 1);
  rt_test::answerMessageBox(IDYES);
  ASSERT_TRUE(rt_test::click(fronpan(), button(2)));
  SetCtrlVal(controlpan(), BTN_INSERT_CTRL, 1);
  rt_test::answerMessageBox(IDYES);
  ASSERT_TRUE(rt_test::click(fronpan(), button(1)));
  ASSERT_TRUE(rt_test::click(controlpan(), BTN_COM_INIT));
  EXPECT_EQ(list_lines(), (std::vector<std::string>{"系统初始化", "IF结构开始", "串口初始化", "IF结构结束", "串口初始化"}));
  EXPECT_EQ(attr(button(3), ATTR_TOP), 290);

  zelkor_file_save_callback(0, 5, nullptr, fronpan());
  int count = 0;
  EXPECT_EQ(file_types(path, &count), (std::vector<std::string>{"1", "13", "3", "14", "3"}));
  EXPECT_EQ(count, 5);
}

}  // namespace
}  // namespace column_test

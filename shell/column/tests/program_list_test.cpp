// The program list: comment labels of ticked lines, scrolling to a block, export to a text file.
#include "column_fixture.h"

#include <fstream>
#include <sstream>

#include "fs_name.h"

namespace column_test {
namespace {

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class ColumnListTest : public ColumnTest {};

TEST_F(ColumnListTest, TickedLinesShowTheirCommentsBesideTheButtons) {
  add_block(3, "开串口");
  add_block(13, "如果");
  add_block(5, "");
  open_column();
  ASSERT_TRUE(rt_test::tickListLine(fronpan(), LISTBOX_CTRLS, 1));
  ASSERT_EQ(comment_label_count(), 1);
  const int label = comment_label_id(0);
  EXPECT_EQ(attr(label, ATTR_TOP), 130);
  EXPECT_EQ(attr(label, ATTR_LEFT), 250 + 37 + 10);
  char text[100] = "";
  GetCtrlVal(fronpan(), label, text);
  EXPECT_STREQ(text, "如果");

  ASSERT_TRUE(rt_test::tickListLine(fronpan(), LISTBOX_CTRLS, 2));
  ASSERT_EQ(comment_label_count(), 2);
  EXPECT_EQ(attr(comment_label_id(1), ATTR_TOP), 210);
  EXPECT_EQ(attr(comment_label_id(1), ATTR_LEFT), 270 + 37 + 10);
  GetCtrlVal(fronpan(), comment_label_id(1), text);
  EXPECT_STREQ(text, "");

  ASSERT_TRUE(rt_test::tickListLine(fronpan(), LISTBOX_CTRLS, 1));
  ASSERT_EQ(comment_label_count(), 1);
  EXPECT_EQ(attr(comment_label_id(0), ATTR_TOP), 210);

  // A refresh drops the ticks but leaves the labels until the next mark change.
  const int kept = comment_label_id(0);
  zelkor_refresh_ctrl_list();
  EXPECT_EQ(comment_label_count(), 1);
  EXPECT_TRUE(exists(kept));
  int checked = -1;
  GetNumCheckedItems(fronpan(), LISTBOX_CTRLS, &checked);
  EXPECT_EQ(checked, 0);
}

// The label beside a ticked line's button is as wide as the whole comment, however long.
TEST_F(ColumnListTest, ACommentLabelShowsTheWholeComment) {
  const std::string comments[] = {"开", "如果按键按下就点亮发光二极管", "led on P1.0, then wait 10 ms"};
  for (const std::string& comment : comments) add_block(5, comment);
  open_column();
  for (int line = 0; line < static_cast<int>(std::size(comments)); ++line) {
    ASSERT_TRUE(rt_test::tickListLine(fronpan(), LISTBOX_CTRLS, line));
    ASSERT_EQ(comment_label_count(), line + 1);
    const int label = comment_label_id(line);
    const int needed = rt_test::textWidthIn(fronpan(), label, comments[line]);
    EXPECT_GE(attr(label, ATTR_WIDTH), needed) << comments[line];
    for (const rt_test::CutText& cut : rt_test::cutTexts(fronpan()))
      EXPECT_FALSE(cut.control == label && cut.where == "control") << cut.text << ": " << cut.needed << " px in " << cut.room;
  }
}

TEST_F(ColumnListTest, DoubleClickScrollsTheColumnToTheBlock) {
  for (int i = 0; i < 30; ++i) add_block(5);
  open_column();
  // The double click picks the line under the mouse.
  ASSERT_TRUE(rt_test::doubleClick(fronpan(), LISTBOX_CTRLS));
  int line = -1, offset = -1, height = 0;
  GetCtrlIndex(fronpan(), LISTBOX_CTRLS, &line);
  ASSERT_GT(line, 0);
  GetPanelAttribute(fronpan(), ATTR_VSCROLL_OFFSET, &offset);
  GetPanelAttribute(fronpan(), ATTR_PANEL_HEIGHT, &height);
  EXPECT_EQ(offset, 80 * line - 1);
  const int b = 80 * line + height - 100;
  EXPECT_EQ(attr(LISTBOX_CTRLS, ATTR_TOP), b - 315);
  EXPECT_EQ(attr(BTN_EXPALINATION, ATTR_TOP), b - 315);
  EXPECT_EQ(attr(WEBBROWSER_AD, ATTR_TOP), b - 1);
  EXPECT_EQ(attr(BTN_DECORATION, ATTR_TOP), b + 251);

  SetCtrlIndex(fronpan(), LISTBOX_CTRLS, 0);
  zelkor_list_ctrls_doubleclick_callback(fronpan(), LISTBOX_CTRLS, EVENT_LEFT_DOUBLE_CLICK, nullptr, 0, 0);
  GetPanelAttribute(fronpan(), ATTR_VSCROLL_OFFSET, &offset);
  EXPECT_EQ(offset, 0);
}

TEST_F(ColumnListTest, ExportFrameAndComments) {
  add_block(2, "", {{"zelkor_parameter_2", "n"}});
  add_block(13, "判断");
  add_block(14);
  open_column();
  const std::filesystem::path frame = folder_ / "frame.txt";
  rt_test::answerPopupMenu("导出程序框架");
  rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, frame.string());
  right_click_list();
  EXPECT_EQ(file_bytes(frame),
            "程序开始\n   |   \n自定义变量(n)\n   |   \nIF结构开始\n   |   \nIF结构结束\n   |   \n程序结束\n");
  ASSERT_FALSE(rt_test::opened().empty());
  EXPECT_EQ(rt_test::opened().back().path, frame.string());
  EXPECT_EQ(rt_test::opened().back().kind, "document");

  // An existing file is replaced once the user agrees; one the user made executable keeps its mode
  // and is still only shown, never started.
  std::filesystem::permissions(frame, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  rt_test::answerPopupMenu("导出程序注释");
  rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, frame.string());
  rt_test::answerMessageBox(IDYES);
  right_click_list();
  EXPECT_EQ(rt_test::popups().back().text, "您好！此文件已存在，确定要替换吗？");
  EXPECT_EQ(file_bytes(frame),
            "程序开始\n   |   \n此控件无注释\n   |   \n判断\n   |   \n此控件无注释\n   |   \n程序结束\n");
  ASSERT_FALSE(rt_test::opened().empty());
  EXPECT_EQ(rt_test::opened().back().kind, "document");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

// Either export onto a file that is there (a project too) asks first; No leaves it as it was and
// shows nothing.
TEST_F(ColumnListTest, ExportOntoAnExistingFileAsksFirst) {
  add_block(13, "判断");
  open_column();
  const std::string chosen = (folder_ / "流水灯.vlx").string();  // GBK, as the program holds it
  const std::filesystem::path earlier = fsname::path(chosen);      // the name on disk
  const std::string bytes = "[130]\r\nzelkor_control_NO = \"13\"\r\n\r\n";
  std::ofstream(earlier, std::ios::binary) << bytes;
  for (const char* command : {"导出程序框架", "导出程序注释"}) {
    SCOPED_TRACE(command);
    rt_test::clearRecords();
    rt_test::answerPopupMenu(command);
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, chosen);
    rt_test::answerMessageBox(IDNO);
    right_click_list();
    ASSERT_FALSE(rt_test::popups().empty());
    EXPECT_EQ(rt_test::popups().back().api, "MessageBoxA");
    EXPECT_EQ(rt_test::popups().back().text, "您好！此文件已存在，确定要替换吗？");
    EXPECT_EQ(rt_test::popups().back().title, "导出文件提示");
    EXPECT_EQ(rt_test::popups().back().style, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(file_bytes(earlier), bytes);
    EXPECT_TRUE(rt_test::opened().empty());
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
}

// The export's temporary file has a name of its own; a user file named like the target with a
// suffix is never overwritten or removed.
TEST_F(ColumnListTest, ExportLeavesFilesBesideTheTargetAlone) {
  add_block(3);
  open_column();
  const std::filesystem::path frame = folder_ / "frame.txt";
  std::ofstream(folder_ / "frame.txt.tmp", std::ios::binary) << "the user's notes";
  rt_test::answerPopupMenu("导出程序框架");
  rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, frame.string());
  right_click_list();
  EXPECT_EQ(file_bytes(frame).rfind("程序开始\n", 0), 0u);
  EXPECT_EQ(file_bytes(folder_ / "frame.txt.tmp"), "the user's notes");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 2);
}

TEST_F(ColumnListTest, ExportThatCannotBeWrittenIsReportedAndNotShown) {
  add_block(3);
  open_column();
  rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, (folder_ / "missing" / "x.txt").string());
  rt_test::answerMessageBox(IDOK);
  zelkor_list_rightclick_eventcallback(0, 1, nullptr, fronpan());
  EXPECT_TRUE(rt_test::opened().empty());
  ASSERT_FALSE(rt_test::popups().empty());
  EXPECT_EQ(rt_test::popups().back().api, "MessageBoxA");
}

TEST_F(ColumnListTest, CheckAllAndUncheckAll) {
  add_block(3, "一");
  add_block(5, "二");
  open_column();
  rt_test::answerPopupMenu("全选控件");
  right_click_list();
  int checked = 0;
  GetNumCheckedItems(fronpan(), LISTBOX_CTRLS, &checked);
  EXPECT_EQ(checked, 2);
  EXPECT_EQ(comment_label_count(), 2);
  rt_test::answerPopupMenu("退出全选");
  right_click_list();
  GetNumCheckedItems(fronpan(), LISTBOX_CTRLS, &checked);
  EXPECT_EQ(checked, 0);
  EXPECT_EQ(comment_label_count(), 0);
}

}  // namespace
}  // namespace column_test

// Structure pairing in the whole main program: the table read from "paring.dat", the pairing
// click on the program list, the check, and pairs added on the table panel.
#include <fstream>
#include <iterator>

#include "column_fixture.h"
#include "pairing.h"
#include "shell/menus.h"

namespace {

using column_test::fronpan;

enum : int { if_start = 13, if_end = 14, else_start = 15, while_start = 17, while_end = 18, for_start = 21,
             for_end = 22, assign = 5, set_io = 11, get_io = 12 };

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PairingTest : public column_test::ColumnTest {
 protected:
  void SetUp() override {
    ColumnTest::SetUp();
    // The program directory of a test starts with the pairing file the program ships.
    std::filesystem::copy_file(BRIVALE_SHIPPED_PAIRING_FILE, pairing_file(),
                               std::filesystem::copy_options::overwrite_existing);
    bind_program_panel(fronpan());
    pairing_mode = 0;
    Zelkor_Refresh_Structure_Panel_Parameters();
  }
  void TearDown() override {
    pairing_mode = 0;
    ColumnTest::TearDown();
  }

  static int par() { return panel_handle(PANEL_PAR); }
  static std::filesystem::path pairing_file() { return column_test::program_dir() + "/paring.dat"; }

  void open_blocks(std::initializer_list<int> types) {
    for (int type : types) add_block(type);
    open_column();
  }
  // Picks a command of the list's pop-up menu; `boxes` message boxes are answered with OK.
  static void choose_list_command(const char* label, int boxes = 0) {
    rt_test::answerPopupMenu(label);
    for (int i = 0; i < boxes; ++i) rt_test::answerMessageBox(IDOK);
    right_click_list();
  }
  static void tick(int line) { ASSERT_TRUE(rt_test::tickListLine(fronpan(), LISTBOX_CTRLS, line)); }
  static void click_tick(int line) { ASSERT_TRUE(rt_test::clickListCheck(fronpan(), LISTBOX_CTRLS, line)); }

  static std::vector<int> lines_where(bool (*test)(int line)) {
    int count = 0;
    GetNumListItems(fronpan(), LISTBOX_CTRLS, &count);
    std::vector<int> lines;
    for (int i = 0; i < count; ++i)
      if (test(i)) lines.push_back(i);
    return lines;
  }
  static std::vector<int> marked() {
    return lines_where([](int line) {
      int image = -1;
      GetListItemImage(fronpan(), LISTBOX_CTRLS, line, &image);
      return image == VAL_MARKER;
    });
  }
  static std::vector<int> ticked() {
    return lines_where([](int line) {
      int checked = 0;
      IsListItemChecked(fronpan(), LISTBOX_CTRLS, line, &checked);
      return checked != 0;
    });
  }

  static std::vector<std::pair<std::string, std::string>> table_rows() {
    int rows = 0;
    GetNumTableRows(par(), PANEL_PAR_TABLE, &rows);
    std::vector<std::pair<std::string, std::string>> cells;
    for (int row = 1; row <= rows; ++row) {
      char start[500] = "", end[500] = "";
      GetTableCellVal(par(), PANEL_PAR_TABLE, row, 1, start, sizeof start);
      GetTableCellVal(par(), PANEL_PAR_TABLE, row, 2, end, sizeof end);
      cells.emplace_back(start, end);
    }
    return cells;
  }

  // Replaces the program directory's pairing file by one with this count and these labels.
  static void write_pairing_file(const std::string& count, const std::vector<std::string>& labels) {
    IniText store = Ini_New(1);
    auto put = [&](const std::string& item, const std::string& value) {
      Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, "Zelkor_Structure_Paring", item.c_str(),
                     value.c_str());
    };
    put("Zelkor_Current_Paring_Numbers", count);
    for (std::size_t k = 0; k < labels.size(); ++k) put("Zelkor_Current_Paring_" + std::to_string(k + 1), labels[k]);
    ASSERT_EQ(Ini_WriteToFile(store, pairing_file().c_str()), 0);
    Ini_Dispose(store);
  }

  static std::vector<rt_test::PopupRecord> message_boxes() {
    std::vector<rt_test::PopupRecord> boxes;
    for (const auto& popup : rt_test::popups())
      if (popup.api == "MessageBoxA") boxes.push_back(popup);
    return boxes;
  }
};

using Lines = std::vector<int>;

TEST_F(PairingTest, StartUpTableHoldsTheShippedPairs) {
  const auto rows = table_rows();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows.front(), std::make_pair(std::string("IF结构开始"), std::string("IF结构结束")));
  EXPECT_EQ(rows.back(), std::make_pair(std::string("定时器中断开始"), std::string("定时器中断结束")));
}

TEST_F(PairingTest, ClickMarksTheMatchingEndThroughNestedStructures) {
  open_blocks({if_start, if_start, while_start, while_end, if_end, if_end, assign});
  choose_list_command("进入语法结构配对状态");
  EXPECT_EQ(pairing_mode, 1);

  tick(0);
  EXPECT_EQ(marked(), (Lines{0, 5}));
  EXPECT_EQ(ticked(), Lines{});
  // Ticking still shows the comment label of the line.
  EXPECT_EQ(comment_label_count(), 1);

  tick(1);
  EXPECT_EQ(marked(), (Lines{1, 4}));
  tick(2);
  EXPECT_EQ(marked(), (Lines{2, 3}));
  EXPECT_EQ(ticked(), Lines{});
}

TEST_F(PairingTest, ANonStartStaysTickedAndTwoTicksAreClearedWithoutMarks) {
  open_blocks({if_start, assign, if_end, assign});
  choose_list_command("进入语法结构配对状态");
  tick(2);
  EXPECT_EQ(marked(), Lines{2});
  EXPECT_EQ(ticked(), Lines{2});

  tick(1);
  EXPECT_EQ(ticked(), Lines{});
  EXPECT_EQ(marked(), Lines{2});
}

TEST_F(PairingTest, OutsidePairingModeATickMarksNothing) {
  open_blocks({if_start, if_end, if_start, if_end});
  tick(0);
  EXPECT_EQ(marked(), Lines{});
  EXPECT_EQ(ticked(), Lines{0});

  choose_list_command("进入语法结构配对状态");
  choose_list_command("退出语法结构配对状态");
  EXPECT_EQ(pairing_mode, 0);
  tick(0);
  tick(2);
  EXPECT_EQ(marked(), Lines{});
  EXPECT_EQ(ticked(), Lines{2});
}

// Ticks and marks are on screen once the loop has run, in the pairing state and after it.
TEST_F(PairingTest, TicksAndMarksAreOnScreenWhenTheLoopHasRun) {
  open_blocks({if_start, if_end, while_start, while_end, assign, assign});
  rt_test::processEvents();
  struct Step {
    const char* what;
    void (*act)();
  };
  const Step steps[] = {
      {"pairing state entered", [] { choose_list_command("进入语法结构配对状态"); }},
      {"start ticked: it and its end marked", [] { click_tick(0); }},
      {"another start ticked: the marks move", [] { click_tick(2); }},
      {"pairing state left", [] { choose_list_command("退出语法结构配对状态"); }},
      {"line ticked", [] { click_tick(4); }},
      {"another line ticked", [] { click_tick(5); }},
  };
  for (const Step& step : steps) {
    step.act();
    rt_test::processEvents();
    EXPECT_TRUE(rt_test::showsAsDrawn(fronpan(), LISTBOX_CTRLS)) << step.what;
  }
  EXPECT_EQ(ticked(), (Lines{4, 5}));
}

TEST_F(PairingTest, CheckReportsEveryStartWithoutItsEndOneByOne) {
  // A lone end is no error; the while and the last IF have no end.
  open_blocks({for_end, while_start, if_start, assign, if_end, for_start, for_end, if_start});
  choose_list_command("检查本程序语法结构配对状态", 2);

  const auto boxes = message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "您好！while循环开始-配对有错误，请注意检查！");
  EXPECT_EQ(boxes[1].text, "您好！IF结构开始-配对有错误，请注意检查！");
  for (const auto& box : boxes) {
    EXPECT_EQ(box.title, "语法配对提示信息");
    EXPECT_EQ(box.style, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  }
  EXPECT_EQ(marked(), Lines{});
}

TEST_F(PairingTest, CheckOfAWellPairedProgramShowsOneSuccessBox) {
  open_blocks({if_start, while_start, else_start, 16, while_end, if_end});
  choose_list_command("检查本程序语法结构配对状态", 1);
  const auto boxes = message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "恭喜，所有配对成功！没有发现语法配对错误！");
  EXPECT_EQ(boxes[0].title, "语法配对成功提示信息");
  EXPECT_EQ(marked(), Lines{});
}

TEST_F(PairingTest, WithoutThePairingFileNothingIsAStart) {
  std::filesystem::remove(pairing_file());
  Zelkor_Refresh_Structure_Panel_Parameters();
  EXPECT_TRUE(table_rows().empty());
  open_blocks({if_start, if_end});
  choose_list_command("进入语法结构配对状态");
  tick(0);
  EXPECT_EQ(marked(), Lines{0});
  EXPECT_EQ(ticked(), Lines{0});
  choose_list_command("检查本程序语法结构配对状态", 1);
  ASSERT_EQ(message_boxes().size(), 1u);
  EXPECT_EQ(message_boxes()[0].title, "语法配对成功提示信息");
}

TEST_F(PairingTest, RowsFollowTheLabelsTheFileHoldsWhateverItsCount) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* count;
    std::vector<std::string> labels;
    Rows rows;
  } cases[] = {
      {"3", {"甲开始", "甲结束", "乙开始"}, {{"甲开始", "甲结束"}, {"乙开始", ""}}},
      {"99999", {"甲开始", "甲结束", "乙开始", "乙结束"}, {{"甲开始", "甲结束"}, {"乙开始", "乙结束"}}},
      {"2", {"甲开始", "甲结束", "乙开始", "乙结束"}, {{"甲开始", "甲结束"}}},
      {"abc", {"甲开始", "甲结束"}, {}},
  };
  for (const Case& c : cases) {
    write_pairing_file(c.count, c.labels);
    Zelkor_Refresh_Structure_Panel_Parameters();
    EXPECT_EQ(table_rows(), c.rows) << "count " << c.count;
  }
  EXPECT_TRUE(message_boxes().empty());
}

// A count no file of the format can hold marks the file damaged: told, naming it, and no row read.
TEST_F(PairingTest, ACountOutOfRangeIsADamagedFile) {
  for (const char* count : {"2147483647", "-2", "100000"}) {
    SCOPED_TRACE(count);
    write_pairing_file(count, {"甲开始", "甲结束"});
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDOK);
    Zelkor_Refresh_Structure_Panel_Parameters();
    EXPECT_TRUE(table_rows().empty());
    ASSERT_EQ(message_boxes().size(), 1u);
    EXPECT_EQ(message_boxes()[0].text, "您好！此文件已损坏或不是brivale程序文件，无法打开！\n" + pairing_file().string());
    EXPECT_EQ(message_boxes()[0].title, "文件打开提示");
  }
}

TEST_F(PairingTest, AnAddedPairServesUntilTheTableIsReadAgain) {
  const std::string shipped = file_bytes(pairing_file());
  open_blocks({set_io, assign, get_io});
  ASSERT_TRUE(rt_test::chooseMenuItem(fronpan(), MENUBAR_PRORGRAMME_STRUCT));
  ASSERT_EQ(rt_test::topPopup(), par());
  // A pasted control byte the store cannot hold: refused before a row appears.
  SetCtrlVal(par(), PANEL_PAR_STRING_START, "a\x01" "b");
  ASSERT_TRUE(rt_test::typeText(par(), PANEL_PAR_STRING_END, "读取IO值"));
  rt_test::answerMessageBox(IDOK);
  ASSERT_TRUE(rt_test::click(par(), PANEL_PAR_BTN_ADD_STRUCT));
  EXPECT_EQ(rt_test::popups().back().text, "您好！结构名称中含有无法保存的控制字符，请删除后再添加！");
  EXPECT_EQ(table_rows().size(), 6u);

  ASSERT_TRUE(rt_test::typeText(par(), PANEL_PAR_STRING_START, "设定IO值"));
  ASSERT_TRUE(rt_test::click(par(), PANEL_PAR_BTN_ADD_STRUCT));
  ASSERT_EQ(table_rows().size(), 7u);
  EXPECT_EQ(table_rows().back(), std::make_pair(std::string("设定IO值"), std::string("读取IO值")));
  ASSERT_TRUE(rt_test::click(par(), PANEL_PAR_BTN_CANCLE));
  EXPECT_EQ(rt_test::topPopup(), 0);

  // In memory only: the store has the pair, the file does not.
  char value[500] = "";
  int found = 0;
  Zelkor_read_file_Ini(pairing_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "Zelkor_Structure_Paring",
                       "Zelkor_Current_Paring_Numbers", &found, value, sizeof value);
  EXPECT_STREQ(value, "14");
  Zelkor_read_file_Ini(pairing_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "Zelkor_Structure_Paring",
                       "Zelkor_Current_Paring_14", &found, value, sizeof value);
  EXPECT_STREQ(value, "读取IO值");
  EXPECT_EQ(file_bytes(pairing_file()), shipped);

  choose_list_command("进入语法结构配对状态");
  tick(0);
  EXPECT_EQ(marked(), (Lines{0, 2}));

  ASSERT_TRUE(rt_test::chooseMenuItem(fronpan(), MENUBAR_PRORGRAMME_STRUCT));
  EXPECT_EQ(table_rows().size(), 6u);
  ASSERT_TRUE(rt_test::click(par(), PANEL_PAR_BTN_CANCLE));
  tick(0);
  EXPECT_EQ(marked(), Lines{0});
  EXPECT_EQ(ticked(), Lines{0});
}

}  // namespace

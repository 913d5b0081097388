// Delete, insert after and re-arrange on an open column: buttons and sections move together.
#include "column_fixture.h"

#include "rearrange.h"
#include "shell/column/renumber.h"

namespace column_test {
namespace {

class ColumnEditTest : public ColumnTest {
 protected:
  // One block per type, opened; their buttons in order.
  std::vector<int> open_blocks(std::initializer_list<int> types) {
    for (int type : types) add_block(type, "b" + std::to_string(count_));
    open_column();
    std::vector<int> ids;
    for (int i = 0; i < count_; ++i) ids.push_back(button(i));
    return ids;
  }
  // The type number of every block section from 130 up to the first missing one.
  static std::vector<std::string> section_types() {
    std::vector<std::string> types;
    for (int i = 0; Ini_SectionExists(project_store, shifted(section_of(i)).c_str()); ++i)
      types.push_back(get(section_of(i), "zelkor_control_NO"));
    return types;
  }
  static std::string shifted(const std::string& name) { return shifted_text(name); }
  static std::string count_item() { return get("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"); }
  static int toggle(int control) {
    int value = -1;
    GetCtrlVal(controlpan(), control, &value);
    return value;
  }
};

TEST_F(ColumnEditTest, DeleteInTheMiddleFromTheMenuMovesLaterBlocksUp) {
  const std::vector<int> ids = open_blocks({3, 13, 11, 14, 5});
  rt_test::answerPopupMenu("删除该选定控件");
  rt_test::answerMessageBox(IDYES);
  ASSERT_TRUE(rt_test::rightClick(fronpan(), ids[1]));
  rt_test::processEvents();

  EXPECT_FALSE(exists(ids[1]));
  EXPECT_EQ(section_types(), (std::vector<std::string>{"3", "11", "14", "5"}));
  EXPECT_EQ(count_item(), "4");
  EXPECT_EQ(attr(ids[0], ATTR_TOP), 50);
  EXPECT_EQ(attr(ids[2], ATTR_TOP), 130);
  EXPECT_EQ(attr(ids[3], ATTR_TOP), 210);
  EXPECT_EQ(attr(ids[4], ATTR_TOP), 290);
  EXPECT_EQ(button(1), ids[2]);
  EXPECT_EQ(get(section_of(1), blocks::comment_item), "b2");
  EXPECT_EQ(next_block_top, column::block_top(4));
  EXPECT_EQ(list_lines(), (std::vector<std::string>{"串口初始化", "设定IO值", "IF结构结束", "变量赋值"}));
  EXPECT_EQ(toggle(BTN_DEL_CTRL), 0);
  EXPECT_EQ(mode_delete_flag, 0);
  ASSERT_FALSE(rt_test::popups().empty());
  EXPECT_EQ(rt_test::popups().back().title, "您真的要删除控件吗？");
  EXPECT_EQ(rt_test::popups().back().text, "您好！请问您真的要删除控件吗？此操作不可以逆反！");
}

TEST_F(ColumnEditTest, DeleteAnsweredNoChangesNothing) {
  const std::vector<int> ids = open_blocks({3, 5});
  SetCtrlVal(controlpan(), BTN_DEL_CTRL, 1);
  rt_test::answerMessageBox(IDNO);
  ASSERT_TRUE(rt_test::click(fronpan(), ids[0]));
  EXPECT_TRUE(exists(ids[0]));
  EXPECT_EQ(attr(ids[0], ATTR_DIMMED), 0);
  EXPECT_EQ(section_types(), (std::vector<std::string>{"3", "5"}));
  EXPECT_EQ(count_item(), "2");
  EXPECT_EQ(toggle(BTN_DEL_CTRL), 0);
  EXPECT_EQ(next_block_top, column::block_top(2));
}

TEST_F(ColumnEditTest, DeleteTheLastAndTheOnlyBlock) {
  std::vector<int> ids = open_blocks({3, 5, 8});
  SetCtrlVal(controlpan(), BTN_DEL_CTRL, 1);
  rt_test::answerMessageBox(IDYES);
  ASSERT_TRUE(rt_test::click(fronpan(), ids[2]));
  EXPECT_EQ(section_types(), (std::vector<std::string>{"3", "5"}));
  EXPECT_EQ(count_item(), "2");
  EXPECT_EQ(attr(ids[1], ATTR_TOP), 130);
  EXPECT_EQ(next_block_top, column::block_top(2));

  for (int i : {1, 0}) {
    SetCtrlVal(controlpan(), BTN_DEL_CTRL, 1);
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::click(fronpan(), ids[i]));
  }
  EXPECT_TRUE(section_types().empty());
  EXPECT_EQ(count_item(), "0");
  EXPECT_EQ(next_block_top, 50);
  EXPECT_TRUE(list_lines().empty());
}

TEST_F(ColumnEditTest, InsertAfterABlockMakesRoomThenThePlacementFillsIt) {
  const std::vector<int> ids = open_blocks({3, 11, 5});
  rt_test::answerPopupMenu("在此控件后插入新控件");
  rt_test::answerMessageBox(IDYES);
  ASSERT_TRUE(rt_test::rightClick(fronpan(), ids[0]));

  // Room made: later buttons one step down, their sections one slot up; the new slot still holds
  // the old block's items and the count waits for the placement.
  EXPECT_EQ(attr(ids[1], ATTR_TOP), 210);
  EXPECT_EQ(attr(ids[2], ATTR_TOP), 290);
  EXPECT_EQ(section_types(), (std::vector<std::string>{"3", "11", "11", "5"}));
  EXPECT_EQ(count_item(), "3");
  EXPECT_EQ(next_block_top, 130);
  EXPECT_EQ(saved_next_top, column::block_top(3));
  EXPECT_EQ(insert_pending, 1);
  int dimmed = 0;
  GetPanelAttribute(fronpan(), ATTR_DIMMED, &dimmed);
  EXPECT_EQ(dimmed, 1);
  EXPECT_FALSE(rt_test::acceptsInput(controlpan(), BTN_INSERT_CTRL));
  EXPECT_EQ(attr(ids[0], ATTR_DIMMED), 0);

  // The palette places an A/D initialisation block (no dialog) into the slot.
  ASSERT_TRUE(rt_test::click(controlpan(), 33));
  EXPECT_EQ(section_types(), (std::vector<std::string>{"3", "8", "11", "5"}));
  EXPECT_EQ(count_item(), "4");
  EXPECT_EQ(attr(button(1), ATTR_TOP), 130);
  EXPECT_EQ(attr(button(1), ATTR_LEFT), 250);
  EXPECT_EQ(next_block_top, column::block_top(4));
  EXPECT_EQ(insert_pending, 0);
  EXPECT_EQ(list_lines(), (std::vector<std::string>{"串口初始化", "AD初始化", "设定IO值", "变量赋值"}));
  // The new block's section holds its own items only, none of the block that moved on ("b1").
  const blocks::Items own = blocks::new_block_section_items(*blocks::find_block_type(8), button(1));
  EXPECT_EQ(Ini_NumberOfItems(project_store, shifted(section_of(1)).c_str()), static_cast<int>(own.size()));
  for (const blocks::Item& item : own) EXPECT_EQ(get(section_of(1), item.name.c_str()), item.value) << item.name;
  EXPECT_EQ(get(section_of(2), blocks::comment_item), "b1");
}

TEST_F(ColumnEditTest, InsertAfterTheLastBlockMovesNothing) {
  const std::vector<int> ids = open_blocks({3, 5});
  SetCtrlVal(controlpan(), BTN_INSERT_CTRL, 1);
  rt_test::answerMessageBox(IDYES);
  ASSERT_TRUE(rt_test::click(fronpan(), ids[1]));
  EXPECT_EQ(attr(ids[0], ATTR_TOP), 50);
  EXPECT_EQ(attr(ids[1], ATTR_TOP), 130);
  EXPECT_EQ(section_types(), (std::vector<std::string>{"3", "5"}));
  EXPECT_EQ(next_block_top, column::block_top(2));
}

TEST_F(ColumnEditTest, InsertAnsweredNoDisarms) {
  const std::vector<int> ids = open_blocks({3, 5});
  SetCtrlVal(controlpan(), BTN_INSERT_CTRL, 1);
  rt_test::answerMessageBox(IDNO);
  ASSERT_TRUE(rt_test::click(fronpan(), ids[0]));
  EXPECT_EQ(toggle(BTN_INSERT_CTRL), 0);
  EXPECT_EQ(insert_pending, 0);
  EXPECT_EQ(next_block_top, column::block_top(2));
  EXPECT_EQ(attr(ids[0], ATTR_DIMMED), 0);
  EXPECT_EQ(section_types(), (std::vector<std::string>{"3", "5"}));
}

// The renumbering procedures on a column of three blocks.
struct RenumberCase {
  const char* name;
  bool insert;
  int section;
  std::vector<std::string> types;  // sections from 130 afterwards
  std::vector<int> tops;           // tops of the three original buttons (-1: not checked)
  const char* count;
};

TEST_F(ColumnEditTest, RenumberingEdgeCases) {
  const RenumberCase cases[] = {
      {"insert after the first", true, 130, {"3", "11", "11", "5"}, {50, 210, 290}, "3"},
      {"insert after the last", true, 290, {"3", "11", "5"}, {50, 130, 210}, "3"},
      {"delete the first", false, 130, {"11", "5"}, {-1, 50, 130}, "2"},
      {"delete the middle", false, 210, {"3", "5"}, {50, -1, 130}, "2"},
      {"delete the last", false, 290, {"3", "11"}, {50, 130, -1}, "2"},
  };
  for (const RenumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::vector<int> ids = open_blocks({3, 11, 5});
    EXPECT_EQ(c.insert ? zelkor_rebuild_file_after_insert_ctrl(c.section) : zelkor_rebuild_file_after_del_ctrl(c.section), 1);
    EXPECT_EQ(section_types(), c.types);
    for (int i = 0; i < 3; ++i)
      if (c.tops[i] >= 0) {
        EXPECT_EQ(attr(ids[i], ATTR_TOP), c.tops[i]) << i;
      }
    EXPECT_EQ(count_item(), c.count);
    TearDown();
  }
}

// A section holding a value the store cannot move (possible in a file from elsewhere) stops a delete
// or an insert before it: the edit is refused with a message and nothing has changed.
TEST_F(ColumnEditTest, AnUnmovableSectionRefusesDeleteAndInsertBeforeIt) {
  struct Case {
    const char* name;
    int toggle;
  };
  for (const Case& c : {Case{"delete", BTN_DEL_CTRL}, Case{"insert", BTN_INSERT_CTRL}}) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::vector<int> ids = open_blocks({3, 11, 5});
    const std::string huge(ZELKOR_VALUE_SIZE, 'v');
    ASSERT_EQ(Ini_PutString(project_store, shifted(section_of(2)).c_str(), shifted("zelkor_parameter_2").c_str(),
                            shifted(huge).c_str()),
              0);
    const int top_before = next_block_top;
    SetCtrlVal(controlpan(), c.toggle, 1);
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(fronpan(), ids[0]));
    EXPECT_EQ(rt_test::popups().back().title, "控件编辑提示信息");
    EXPECT_TRUE(exists(ids[0]));
    EXPECT_EQ(section_types(), (std::vector<std::string>{"3", "11", "5"}));
    EXPECT_EQ(count_item(), "3");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(attr(ids[i], ATTR_TOP), column::block_top(i)) << i;
    char* stored = nullptr;
    ASSERT_EQ(Ini_GetPointerToString(project_store, shifted(section_of(2)).c_str(),
                                     shifted("zelkor_parameter_2").c_str(), &stored),
              1);
    EXPECT_EQ(std::string(stored), shifted(huge));
    EXPECT_EQ(next_block_top, top_before);
    EXPECT_FALSE(zelkor_edit_step_pending());
    EXPECT_EQ(mode_delete_flag + mode_insert_flag, 0);
    EXPECT_EQ(toggle(c.toggle), 0);
    EXPECT_EQ(attr(ids[0], ATTR_DIMMED), 0);
    EXPECT_EQ(rt_test::topPopup(), 0);
    TearDown();
  }
}

// At the format's maximum an insert would make room that no placement can fill.
TEST_F(ColumnEditTest, InsertIntoAFullColumnIsRefusedBeforeRoomIsMade) {
  const std::vector<int> ids = open_blocks({3, 11});
  set_count(column::max_block_count);
  SetCtrlVal(controlpan(), BTN_INSERT_CTRL, 1);
  rt_test::answerMessageBox(IDYES);
  rt_test::answerMessageBox(IDOK);
  ASSERT_TRUE(rt_test::click(fronpan(), ids[0]));
  EXPECT_EQ(rt_test::popups().back().title, "控件数量已达上限");
  EXPECT_EQ(section_types(), (std::vector<std::string>{"3", "11"}));
  EXPECT_EQ(attr(ids[1], ATTR_TOP), column::block_top(1));
  EXPECT_EQ(next_block_top, column::block_top(2));
  EXPECT_FALSE(zelkor_edit_step_pending());
  EXPECT_EQ(mode_insert_flag, 0);
  EXPECT_EQ(toggle(BTN_INSERT_CTRL), 0);
  EXPECT_EQ(rt_test::topPopup(), 0);
}

TEST_F(ColumnEditTest, DeleteTheOnlyBlockLeavesCountZero) {
  open_blocks({3});
  zelkor_rebuild_file_after_del_ctrl(130);
  EXPECT_TRUE(section_types().empty());
  EXPECT_EQ(count_item(), "0");
}

TEST_F(ColumnEditTest, ABlockOfUnknownTypeKeepsItsSlotThroughEdits) {
  const std::vector<int> ids = open_blocks({3, 77, 5, 11});
  SetCtrlVal(controlpan(), BTN_DEL_CTRL, 1);
  rt_test::answerMessageBox(IDYES);
  ASSERT_TRUE(rt_test::click(fronpan(), ids[0]));
  EXPECT_EQ(section_types(), (std::vector<std::string>{"77", "5", "11"}));
  EXPECT_EQ(attr(ids[2], ATTR_TOP), 130);
  EXPECT_EQ(attr(ids[3], ATTR_TOP), 210);
  EXPECT_EQ(list_lines(), (std::vector<std::string>{"未知块", "变量赋值", "设定IO值"}));
}

TEST_F(ColumnEditTest, RearrangeSetsLeftEdgesByNesting) {
  const std::vector<int> ids = open_blocks({21, 13, 14, 22, 23, 16, 5});
  for (int id : ids) SetCtrlAttribute(fronpan(), id, ATTR_LEFT, 400);
  const int left_before = block_left;
  ReArrangeProgrammeCallBack(0, 17, nullptr, fronpan());
  const int expected[] = {250, 270, 270, 250, 250, 230, 230};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(attr(ids[i], ATTR_LEFT), expected[i]) << i;
  EXPECT_EQ(attr(ids[4], ATTR_TOP), column::block_top(4));
  EXPECT_EQ(block_left, left_before);
  EXPECT_EQ(rt_test::topPopup(), 0);
}

TEST_F(ColumnEditTest, RearrangeLeavesLibraryBlocksOfPlainKindAndUnknownTypes) {
  const std::vector<int> ids = open_blocks({13, 100, 77, 5, 14});
  SetCtrlAttribute(fronpan(), ids[1], ATTR_LEFT, 333);
  SetCtrlAttribute(fronpan(), ids[3], ATTR_LEFT, 400);
  reArrangeCtrls();
  EXPECT_EQ(attr(ids[1], ATTR_LEFT), 333);
  EXPECT_EQ(attr(ids[3], ATTR_LEFT), 270);
  EXPECT_EQ(attr(ids[4], ATTR_LEFT), 250);
}

// Edits update only the list lines they change; the list must end as a full refresh leaves it:
// the same lines, none ticked or marked, none current.
struct ListState {
  std::vector<std::string> lines;
  std::vector<int> ticked, images;
  int current = 0;
  bool operator==(const ListState&) const = default;
};

ListState list_state(std::vector<std::string> lines) {
  ListState state;
  state.lines = std::move(lines);
  for (int i = 0; i < static_cast<int>(state.lines.size()); ++i) {
    int ticked = 0, image = 0;
    IsListItemChecked(fronpan(), LISTBOX_CTRLS, i, &ticked);
    GetListItemImage(fronpan(), LISTBOX_CTRLS, i, &image);
    state.ticked.push_back(ticked);
    state.images.push_back(image);
  }
  GetCtrlIndex(fronpan(), LISTBOX_CTRLS, &state.current);
  return state;
}

TEST_F(ColumnEditTest, EditsLeaveTheListAsAFullRefreshDoes) {
  struct Edit {
    const char* name;
    int toggle;     // BTN_DEL_CTRL, BTN_INSERT_CTRL or 0 (none)
    int clicked;    // block clicked in that mode
    bool place;     // the palette then places an A/D initialisation block
  };
  const Edit edits[] = {
      {"delete the first", BTN_DEL_CTRL, 0, false}, {"delete in the middle", BTN_DEL_CTRL, 2, false},
      {"delete the last", BTN_DEL_CTRL, 4, false},  {"room after the first", BTN_INSERT_CTRL, 0, false},
      {"insert after the second", BTN_INSERT_CTRL, 1, true}, {"insert after the last", BTN_INSERT_CTRL, 4, true},
      {"place at the end", 0, -1, true},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    SetUp();
    const std::vector<int> ids = open_blocks({3, 13, 11, 14, 5});
    CheckListItem(fronpan(), LISTBOX_CTRLS, 1, 1);
    CheckListItem(fronpan(), LISTBOX_CTRLS, 4, 1);
    SetListItemImage(fronpan(), LISTBOX_CTRLS, 3, VAL_MARKER);
    SetCtrlIndex(fronpan(), LISTBOX_CTRLS, 2);
    if (edit.toggle != 0) {
      SetCtrlVal(controlpan(), edit.toggle, 1);
      rt_test::answerMessageBox(IDYES);
      ASSERT_TRUE(rt_test::click(fronpan(), ids[edit.clicked]));
    }
    if (edit.place) {
      ASSERT_TRUE(rt_test::click(controlpan(), 33));
    }
    rt_test::processEvents();
    const ListState edited = list_state(list_lines());
    EXPECT_EQ(edited.lines.size(), edit.toggle == BTN_DEL_CTRL ? 4u : edit.place ? 6u : 5u);
    zelkor_refresh_ctrl_list();
    EXPECT_EQ(edited, list_state(list_lines()));
    TearDown();
  }
}

}  // namespace
}  // namespace column_test

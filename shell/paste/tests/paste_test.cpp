// Copy and paste of blocks in the whole main program: the clipboard file, the blocks pasted behind
// the ticked one in the same or another project, the rebuilt view, and every refusal leaving the
// project as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "block_clipboard.h"
#include "blocks/block_builders.h"
#include "column_fixture.h"
#include "project_file.h"
#include "shell/menus.h"

namespace {

using column_test::fronpan;
namespace fs = std::filesystem;

enum : int {
  serial_init = 3, define_variable = 2, assign = 5, set_io = 11, get_io = 12, if_start = 13, if_end = 14,
  com_send = 19, for_start = 21, for_end = 22
};

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PasteTest : public column_test::ColumnTest {
 protected:
  void SetUp() override {
    ColumnTest::SetUp();
    fs::remove(clipboard_file());
    bind_program_panel(fronpan());
  }

  static fs::path clipboard_file() { return column_test::program_dir() + "/clipboard.dat"; }

  // Leaves the present project (nothing saved) for a new empty one at folder_/name.
  void switch_project(const std::string& name) {
    Ini_Dispose(project_store);
    project_store = Ini_New(1);
    std::strcpy(project_path, (folder_ / name).c_str());
    count_ = 0;
    DiscardPanel(fronpan());
    const int panel = LoadPanel(0, "brivale.uir", FRONPAN);
    ASSERT_GE(panel, 0);
    set_panel_handle(FRONPAN, panel);
    DisplayPanel(panel);
    bind_program_panel(panel);
    zelkor_forget_comment_labels();
    next_block_top = column::first_block_top;
    block_left = column::column_left;
  }

  // Blocks of these types, commented "<prefix><position>", opened as the column.
  void open_blocks(const std::string& prefix, std::initializer_list<int> types) {
    for (int type : types) {
      const std::string comment = prefix + std::to_string(count_);
      if (type == define_variable) add_block(type, comment, {{"zelkor_parameter_2", comment}});
      else add_block(type, comment);
    }
    open_column();
  }

  static void tick(int line) { ASSERT_TRUE(rt_test::tickListLine(fronpan(), LISTBOX_CTRLS, line)); }
  static void choose(int item) { ASSERT_TRUE(rt_test::chooseMenuItem(fronpan(), item)); }
  static void choose_list_command(const char* label) {
    rt_test::answerPopupMenu(label);
    right_click_list();
  }

  // The comments of the blocks the store counts, in order.
  static std::vector<std::string> block_comments() {
    std::vector<std::string> comments;
    const int count = column::strict_block_count(project_store);
    for (int i = 0; i < count; ++i) comments.push_back(get(section_of(i), blocks::comment_item));
    return comments;
  }
  static std::string count_item() { return get("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"); }

  static std::string file_item(const fs::path& path, const std::string& section, const std::string& item,
                               bool* found = nullptr) {
    IniText store = Ini_New(1);
    Ini_ReadFromFile(store, path.c_str());
    std::vector<char> value(100000, '\0');
    int got = 0;
    Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section.c_str(), item.c_str(),
                         &got, value.data(), static_cast<int>(value.size()));
    Ini_Dispose(store);
    if (found) *found = got == 1;
    return value.data();
  }
  static std::string clipboard_item(const std::string& item, bool* found = nullptr) {
    return file_item(clipboard_file(), paste::clipboard_section, item, found);
  }
  static void write_clipboard(const std::function<void(IniText)>& fill) {
    IniText store = Ini_New(1);
    fill(store);
    ASSERT_EQ(Ini_WriteToFile(store, clipboard_file().c_str()), 0);
    Ini_Dispose(store);
  }
  static void put_shifted(IniText store, const std::string& section, const std::string& item,
                                 const std::string& value) {
    Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item.c_str(),
                   value.c_str());
  }

  // A clipboard file holding exactly these texts.
  static void write_clipboard_of(const std::string& count, const std::string& source,
                                 const std::vector<std::string>& positions, const std::string& check = "") {
    write_clipboard([&](IniText store) {
      put_shifted(store, paste::clipboard_section, paste::clipboard_count_item, count);
      put_shifted(store, paste::clipboard_section, paste::clipboard_source_item, source);
      for (std::size_t k = 0; k < positions.size(); ++k)
        put_shifted(store, paste::clipboard_section, "Zelkor_Ctrl_" + std::to_string(k), positions[k]);
      if (!check.empty()) put_shifted(store, paste::clipboard_section, "Zelkor_Copyed_Check", check);
    });
  }

  // The positions first, first + 1, ... as texts, count of them.
  static std::vector<std::string> positions_from(int first, int count) {
    std::vector<std::string> positions;
    for (int k = 0; k < count; ++k) positions.push_back(std::to_string(first + k));
    return positions;
  }

  static std::vector<rt_test::PopupRecord> message_boxes() {
    std::vector<rt_test::PopupRecord> boxes;
    for (const auto& popup : rt_test::popups())
      if (popup.api == "MessageBoxA") boxes.push_back(popup);
    return boxes;
  }
  // The program waits for the user, not the user for the program.
  static bool busy_window_gone(const rt_test::PopupRecord& box) {
    return std::find(box.windowsShown.begin(), box.windowsShown.end(), "brivale--处理中，请稍候......") ==
           box.windowsShown.end();
  }
  static int variable_names() {
    int count = 0;
    GetNumListItems(panel_handle(panel_c_v_id), 2, &count);
    return count;
  }
};

TEST_F(PasteTest, CopyNamesTheTickedBlocksAndWritesTheProjectFirst) {
  write_clipboard([](IniText store) {
    put_shifted(store, "other", "keep", "1");
    put_shifted(store, paste::clipboard_section, "Zelkor_Ctrl_5", "9");
  });
  open_blocks("a", {serial_init, if_start, if_end});
  tick(0);
  tick(2);
  choose(MENUBAR_copy_items);

  EXPECT_EQ(clipboard_item("Zelkor_Copyed_Numbers"), "2");
  EXPECT_EQ(clipboard_item("Zelkor_Copyed_Source_File_Path"), project_path);
  EXPECT_EQ(clipboard_item("Zelkor_Ctrl_0"), "0");
  EXPECT_EQ(clipboard_item("Zelkor_Ctrl_1"), "2");
  EXPECT_EQ(clipboard_item("Zelkor_Copyed_Check").find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(clipboard_item("Zelkor_Copyed_Check").size(), 64u);
  bool found = true;
  clipboard_item("Zelkor_Ctrl_5", &found);
  EXPECT_FALSE(found) << "a copy replaces the whole section";
  EXPECT_EQ(file_item(clipboard_file(), "other", "keep"), "1");
  EXPECT_EQ(file_bytes(clipboard_file()).find("Zelkor_Copyed"), std::string::npos);

  EXPECT_EQ(file_item(project_path, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"), "3");
  EXPECT_EQ(file_item(project_path, "290", blocks::comment_item), "a2");
  file_item(project_path, "Zelkor_FileSystemVerion", "FileSystemVerion", &found);
  EXPECT_FALSE(found) << "copy writes the project without the version mark";
  EXPECT_TRUE(message_boxes().empty());
  EXPECT_EQ(rt_test::topPopup(), 0) << "busy indicator left on";
}

// clipboard.dat is the program's own file: a copy replaces a link at its name and leaves the
// user's file it led to as it was.
TEST_F(PasteTest, ACopyReplacesALinkAtTheClipboardFile) {
  const fs::path notes = folder_ / "notes.txt";
  { std::ofstream(notes) << "the user's notes"; }
  fs::create_symlink(notes, clipboard_file());
  open_blocks("a", {serial_init, if_start, if_end});
  tick(1);
  choose(MENUBAR_copy_items);
  EXPECT_EQ(file_bytes(notes.string()), "the user's notes");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(clipboard_file())));
  EXPECT_EQ(clipboard_item("Zelkor_Ctrl_0"), "1");
  EXPECT_TRUE(message_boxes().empty());
}

TEST_F(PasteTest, PasteIntoAnotherProjectGoesBehindTheTickedBlock) {
  open_blocks("a", {assign, set_io, define_variable});
  const std::string source = project_path;
  tick(0);
  tick(2);
  choose_list_command("复制已选定控件");
  // A backup of the user's own beside the source is none of paste's business.
  std::ofstream(source + ".bak") << "the user's own backup";

  switch_project("b.vlx");
  open_blocks("b", {serial_init, if_start, if_end});
  const int variables = variable_names();
  const int old_panel = fronpan();
  tick(1);
  ASSERT_EQ(comment_label_count(), 1);
  choose_list_command("在此选定控件后粘贴控件");
  rt_test::processEvents();

  EXPECT_NE(fronpan(), old_panel) << "the program panel is loaded afresh";
  EXPECT_EQ(block_comments(), (std::vector<std::string>{"b0", "b1", "a0", "a2", "b2"}));
  EXPECT_EQ(count_item(), "5");
  EXPECT_EQ(list_lines(),
            (std::vector<std::string>{"串口初始化", "IF结构开始", "变量赋值", "自定义变量(a2)", "IF结构结束"}));
  const int lefts[] = {250, 250, 270, 270, 250};
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(exists(button(i))) << "block " << i;
    EXPECT_EQ(attr(button(i), ATTR_TOP), column::block_top(i));
    EXPECT_EQ(attr(button(i), ATTR_LEFT), lefts[i]) << "block " << i;
  }
  EXPECT_EQ(next_block_top, column::block_top(5));
  EXPECT_EQ(project_reload_flag, 0);
  EXPECT_EQ(comment_label_count(), 0);
  EXPECT_EQ(variable_names(), variables) << "a reload adds no variable names";
  EXPECT_STREQ(selected_file_path, project_path);

  // The file keeps the state before the paste until the user saves.
  EXPECT_EQ(file_item(project_path, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"), "3");
  EXPECT_EQ(file_bytes(source + ".bak"), "the user's own backup");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 3) << "a.vlx, a.vlx.bak, b.vlx";
  // The clipboard stays for the next paste.
  EXPECT_EQ(clipboard_item("Zelkor_Copyed_Numbers"), "2");
  EXPECT_TRUE(message_boxes().empty());
  EXPECT_EQ(rt_test::topPopup(), 0);
}

TEST_F(PasteTest, PasteInTheSameProjectAfterTheLastBlockThroughTheShortcuts) {
  open_blocks("a", {assign, set_io, get_io});
  tick(0);
  tick(1);
  ASSERT_TRUE(rt_test::pressShortcut(fronpan(), "Ctrl+C"));
  tick(0);
  tick(1);
  tick(2);
  ASSERT_TRUE(rt_test::pressShortcut(fronpan(), "Ctrl+V"));
  rt_test::processEvents();

  EXPECT_EQ(block_comments(), (std::vector<std::string>{"a0", "a1", "a2", "a0", "a1"}));
  EXPECT_EQ(count_item(), "5");
  EXPECT_EQ(list_lines().size(), 5u);

  // Pasting again takes the same blocks.
  tick(0);
  ASSERT_TRUE(rt_test::pressShortcut(fronpan(), "Ctrl+V"));
  rt_test::processEvents();
  EXPECT_EQ(block_comments(), (std::vector<std::string>{"a0", "a0", "a1", "a1", "a2", "a0", "a1"}));
}

// The clipboard names list positions; a block deleted above the copied one since moves another
// block to that position. The paste then inserts nothing and says why; copied again, the paste
// inserts the block that was copied.
TEST_F(PasteTest, ABlockDeletedAboveTheCopiedOneRefusesThePaste) {
  open_blocks("a", {serial_init, assign, com_send, for_start, for_end});
  tick(2);
  choose(MENUBAR_copy_items);
  rt_test::answerPopupMenu("删除该选定控件");
  rt_test::answerMessageBox(IDYES);
  ASSERT_TRUE(rt_test::rightClick(fronpan(), button(0)));
  rt_test::processEvents();
  ASSERT_EQ(list_lines(), (std::vector<std::string>{"变量赋值", "串口发送数据", "FOR循环开始", "FOR循环结束"}));
  rt_test::clearRecords();

  tick(3);
  rt_test::answerMessageBox(IDOK);
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();
  ASSERT_EQ(message_boxes().size(), 1u);
  EXPECT_EQ(message_boxes()[0].text, "您好！复制控件的源程序文件已改变，请重新复制控件后再粘贴！");
  EXPECT_EQ(message_boxes()[0].title, "粘贴提示信息");
  EXPECT_EQ(block_comments(), (std::vector<std::string>{"a1", "a2", "a3", "a4"}));
  EXPECT_EQ(count_item(), "4");

  tick(3);
  tick(1);
  choose(MENUBAR_copy_items);
  tick(1);
  tick(3);
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();
  EXPECT_EQ(block_comments(), (std::vector<std::string>{"a1", "a2", "a3", "a4", "a2"}));
  EXPECT_EQ(list_lines().back(), "串口发送数据");
}

// Two windows on one project share the clipboard file: the second pastes the blocks the first
// copied while its project holds them as they were copied, and nothing once it has deleted a block
// above them.
TEST_F(PasteTest, ASecondWindowOnTheProjectPastesOnlyTheCopiedBlocks) {
  const struct {
    const char* what;
    bool delete_first;
    std::vector<std::string> comments;
    const char* told;
  } cases[] = {
      {"unchanged", false, {"a0", "a1", "a2", "a3", "a4", "a2"}, nullptr},
      {"first block deleted", true, {"a1", "a2", "a3", "a4"}, "您好！复制控件的源程序文件已改变，请重新复制控件后再粘贴！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    switch_project(std::string(c.what) + ".vlx");
    open_blocks("a", {serial_init, assign, com_send, for_start, for_end});
    tick(2);
    choose(MENUBAR_copy_items);

    // The second window: the project as the first one's copy saved it, opened on its own.
    const std::string shared = project_path;
    switch_project(std::string(c.what) + ".vlx");
    ASSERT_STREQ(project_path, shared.c_str());
    ASSERT_GE(zelkor_read_format_file(project_store, project_path), 0);
    count_ = column::strict_block_count(project_store);
    open_column();
    ASSERT_EQ(block_comments(), (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
    if (c.delete_first) {
      rt_test::answerPopupMenu("删除该选定控件");
      rt_test::answerMessageBox(IDYES);
      ASSERT_TRUE(rt_test::rightClick(fronpan(), button(0)));
      rt_test::processEvents();
    }
    rt_test::clearRecords();
    tick(static_cast<int>(list_lines().size()) - 1);
    if (c.told) rt_test::answerMessageBox(IDOK);
    choose(MENUBAR_Save_Items);
    rt_test::processEvents();
    EXPECT_EQ(block_comments(), c.comments);
    const auto boxes = message_boxes();
    ASSERT_EQ(boxes.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(boxes[0].text, c.told);
    }
  }
}

// No at the question whether to overwrite a project file changed elsewhere copies or pastes
// nothing, and the user is told so; the clipboard keeps the copy before it.
TEST_F(PasteTest, NoAtTheOverwriteQuestionCopiesOrPastesNothingAndSaysSo) {
  struct Case {
    const char* command;
    std::initializer_list<int> ticked;
    const char* told;
    const char* title;
  };
  const Case cases[] = {
      {"复制已选定控件", {0, 2}, "您好！程序文件没有保存，没有复制任何控件！", "复制提示信息"},
      {"在此选定控件后粘贴控件", {0}, "您好！程序文件没有保存，没有粘贴任何控件！", "粘贴提示信息"},
  };
  open_blocks("a", {assign, set_io, get_io});
  tick(0);
  choose(MENUBAR_copy_items);
  tick(0);
  const std::string clipboard = file_bytes(clipboard_file());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::ofstream(project_path, std::ios::app) << "\r\n";  // another program edits the file in place
    const std::string theirs = file_bytes(project_path);
    const std::vector<std::string> comments = block_comments();
    for (int line : c.ticked) tick(line);
    rt_test::clearRecords();
    rt_test::answerPopupMenu(c.command);
    rt_test::answerMessageBox(IDNO);
    rt_test::answerMessageBox(IDOK);
    right_click_list();

    const auto boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "您好！程序文件已被其他窗口或程序修改过，保存将覆盖这些修改！确定要覆盖吗？");
    EXPECT_EQ(boxes[1].text, c.told);
    EXPECT_EQ(boxes[1].title, c.title);
    EXPECT_EQ(boxes[1].style, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    EXPECT_EQ(file_bytes(clipboard_file()), clipboard);
    EXPECT_EQ(file_bytes(project_path), theirs);
    EXPECT_EQ(block_comments(), comments);
    EXPECT_EQ(rt_test::topPopup(), 0) << "busy indicator left on";
    for (int line : c.ticked) tick(line);
  }
}

// The rebuilt view shows the first pasted block, far down a long column.
TEST_F(PasteTest, ThePastedBlockIsBroughtIntoView) {
  std::vector<int> types(30, assign);
  for (int type : types) add_block(type, "a" + std::to_string(count_));
  open_column();
  tick(25);
  ASSERT_TRUE(rt_test::pressShortcut(fronpan(), "Ctrl+C"));
  ASSERT_TRUE(rt_test::pressShortcut(fronpan(), "Ctrl+V"));
  rt_test::processEvents();
  ASSERT_EQ(count_item(), "31");
  int top = 0, offset = -1, height = 0;
  GetCtrlAttribute(fronpan(), column::stored_control_id(project_store, column::block_section(26)), ATTR_TOP, &top);
  GetPanelAttribute(fronpan(), ATTR_VSCROLL_OFFSET, &offset);
  GetPanelAttribute(fronpan(), ATTR_PANEL_HEIGHT, &height);
  EXPECT_EQ(top, column::block_top(26));
  EXPECT_GE(top, offset);
  EXPECT_LE(top + column::block_button_size, offset + height - 100);
}

TEST_F(PasteTest, PastedSectionsKeepEveryItemAsStored) {
  std::string long_comment;
  for (int i = 0; i < 300; ++i) long_comment += "注释";
  const std::vector<std::pair<const char*, std::string>> extra = {
      {"zelkor_parameter_1", "if (a == b) { c = d; } // x=1; [y]\\z"},
      {"zelkor_parameter_5", "  blanks around  "},
      {"zelkor_user_input_programme_textbox", std::string(500, 'x')},
  };
  add_block(assign, long_comment, extra);
  open_column();
  tick(0);
  choose(MENUBAR_copy_items);
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();

  ASSERT_EQ(count_item(), "2");
  EXPECT_EQ(get(section_of(1), blocks::comment_item), long_comment);
  for (const auto& [item, value] : extra) EXPECT_EQ(get(section_of(1), item), value) << item;
  for (const char* item : {"zelkor_control_NO", "zelkor_ctrl_cn_name", "zelkor_control_name", "zelkor_parameter_2"})
    EXPECT_EQ(get(section_of(1), item), get(section_of(0), item)) << item;
  // The rebuild gave the pasted block a button of its own.
  EXPECT_TRUE(exists(button(1)));
  EXPECT_NE(button(1), button(0));
}

// A block's button id is where the window that last saved the source placed its button, not what
// the block holds: a source saved again by a window that gave the copied blocks other buttons still
// holds the copied blocks, and they are pasted as they were.
TEST_F(PasteTest, CopiedBlocksWhoseButtonsChangedInTheSourceArePasted) {
  open_blocks("a", {serial_init, assign, com_send, set_io});
  tick(1);
  tick(2);
  choose(MENUBAR_copy_items);
  const std::string source = project_path;
  std::vector<std::pair<std::string, std::string>> ids;  // the copied blocks' ids before and after
  {
    IniText store = Ini_New(1);
    ASSERT_GE(zelkor_read_format_file(store, source.c_str()), 0);
    for (int position = 0; position < 4; ++position) {
      const std::string before = file_item(source, section_of(position), "zelkor_control_ID");
      const std::string after = std::to_string(700 - position);
      ASSERT_NE(before, after);
      put_shifted(store, section_of(position), "zelkor_control_ID", after);
      if (position == 1 || position == 2) ids.emplace_back(before, after);
    }
    ASSERT_EQ(Ini_WriteToFile(store, source.c_str()), 0);
    Ini_Dispose(store);
  }
  for (std::size_t k = 0; k < ids.size(); ++k)
    ASSERT_EQ(file_item(source, section_of(static_cast<int>(k) + 1), "zelkor_control_ID"), ids[k].second);

  switch_project("b.vlx");
  open_blocks("b", {serial_init});
  tick(0);
  rt_test::clearRecords();
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();
  EXPECT_TRUE(message_boxes().empty()) << message_boxes().front().text;
  EXPECT_EQ(block_comments(), (std::vector<std::string>{"b0", "a1", "a2"}));
  EXPECT_EQ(count_item(), "3");
  for (int k = 1; k <= 2; ++k)
    for (const char* item : {"zelkor_control_NO", "zelkor_ctrl_cn_name", "zelkor_control_name"})
      EXPECT_EQ(get(section_of(k), item), file_item(source, section_of(k), item)) << k << " " << item;
}

// Pasted into another project the blocks come from the source's file, read afresh: what the copy
// checked in memory is what that file gives back, whatever the values hold.
TEST_F(PasteTest, BlocksReadFromAnotherProjectsFilePassTheCopysCheck) {
  const std::vector<std::pair<const char*, std::string>> extra = {
      {"zelkor_parameter_1", "\nfor(i=0;i<n;i++)\n{\n\tx = a[i]; // [y]\\z\r\n"},
      {"zelkor_parameter_3", "  blanks = around ; "},
      {"zelkor_parameter_4", "[section]\nitem=value"},
      {"zelkor_parameter_5", std::string(5000, 'x') + "注释\\"},
  };
  add_block(assign, "源", extra);
  open_column();
  tick(0);
  choose(MENUBAR_copy_items);

  switch_project("b.vlx");
  open_blocks("b", {serial_init});
  tick(0);
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();
  EXPECT_TRUE(message_boxes().empty());
  ASSERT_EQ(count_item(), "2");
  EXPECT_EQ(get(section_of(1), blocks::comment_item), "源");
  for (const auto& [item, value] : extra) EXPECT_EQ(get(section_of(1), item), value) << item;
}

// A copied FOR block or serial text block would declare its variables a second time: each pasted
// one gets names of its own, as its dialog gives a new block.
TEST_F(PasteTest, PastedBlocksThatDeclareVariablesGetNamesOfTheirOwn) {
  rt_test::setClock(2024, 6, 1, 12, 0, 0);
  const std::string for_name = "for_202461115959";
  add_block(21, "loop", {{"zelkor_parameter_1", "\nfor(" + for_name + "=0;" + for_name + "<n;" + for_name + "++)\n{\n"},
                         {"zelkor_parameter_2", for_name},
                         {"zelkor_parameter_3", "n"}});
  add_block(22, "loop end");
  const blocks::BlockBuild text = blocks::build_com_send_chinese("中文", "text", 1, 1);
  ASSERT_TRUE(text.ok());
  std::vector<std::pair<const char*, std::string>> text_items;
  for (const auto& item : text.items)
    if (item.name != blocks::comment_item) text_items.emplace_back(item.name.c_str(), item.value);
  add_block(20, "text", text_items);
  Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status, "zelkor_varieties",
                 "zelkor_variety_numbers_key", "1");
  Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status, "zelkor_varieties",
                 "zelkor_variety_numbers_com_cn", "1");
  open_column();
  for (int line : {0, 1, 2}) tick(line);
  choose(MENUBAR_copy_items);
  for (int line : {0, 1, 2}) tick(line);
  tick(2);
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();
  ASSERT_EQ(count_item(), "6");

  const std::string new_for = get(section_of(3), "zelkor_parameter_2");
  EXPECT_EQ(new_for, "for_2024611200");
  EXPECT_EQ(get(section_of(3), "zelkor_parameter_1"), "\nfor(for_2024611200=0;for_2024611200<n;for_2024611200++)\n{\n");
  EXPECT_EQ(get(section_of(3), blocks::comment_item), "loop");
  EXPECT_EQ(get(section_of(0), "zelkor_parameter_2"), for_name) << "the original keeps its name";

  EXPECT_EQ(get(section_of(5), "zelkor_parameter_3"), "for_2");
  EXPECT_NE(get(section_of(5), "zelkor_parameter_1").find("SBUF=zelkor_com_array_name_2[for_2]"), std::string::npos);
  EXPECT_EQ(get(section_of(5), "zelkor_parameter_2"), "\nuchar code zelkor_com_array_name_2[4]={-42,-48,-50,-60};\n");
  EXPECT_EQ(get(section_of(5), "zelkor_parameter_5"), "中文");
  EXPECT_EQ(get("zelkor_varieties", "zelkor_variety_numbers_com_cn"), "2");

  // Pasted again within the same second, the FOR copy takes the next free name.
  tick(5);
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();
  EXPECT_EQ(get(section_of(6), "zelkor_parameter_2"), "for_2024611200_2");
  EXPECT_EQ(get(section_of(8), "zelkor_parameter_3"), "for_3");
}

// A block after the ticked one holding a value longer than the store moves (possible in a file from
// elsewhere): the paste is refused before anything changes, so no block is overwritten.
// A clipboard that names a block more than once pastes it once: copies of one large block, each
// named again, took the program's memory without end.
TEST_F(PasteTest, APositionNamedAgainIsPastedOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> positions;
    std::vector<std::string> comments;  // after pasting behind block 0
  } cases[] = {
      {"twice", {"1", "1"}, {"a0", "a1", "a1", "a2"}},
      {"after another", {"2", "0", "2"}, {"a0", "a2", "a0", "a1", "a2"}},
      {"20,000 times", std::vector<std::string>(20000, "2"), {"a0", "a2", "a1", "a2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    switch_project(std::string(c.what) + ".vlx");
    open_blocks("a", {assign, set_io, get_io});
    // The check a copy of these blocks, each once, records.
    std::vector<int> distinct;
    for (const std::string& p : c.positions)
      if (std::find(distinct.begin(), distinct.end(), std::stoi(p)) == distinct.end()) distinct.push_back(std::stoi(p));
    write_clipboard_of(std::to_string(c.positions.size()), project_path, c.positions,
                       paste::blocks_check(paste::take_copied_blocks(project_store, distinct)));
    rt_test::clearRecords();
    tick(0);
    choose(MENUBAR_Save_Items);
    rt_test::processEvents();

    for (const auto& box : message_boxes()) ADD_FAILURE() << box.text;
    EXPECT_EQ(block_comments(), c.comments);
    EXPECT_EQ(count_item(), std::to_string(c.comments.size()));
    EXPECT_EQ(list_lines().size(), c.comments.size());
  }
}

TEST_F(PasteTest, ABlockThatCannotBeMovedRefusesThePasteAndChangesNothing) {
  open_blocks("a", {assign, set_io, get_io});
  const std::string huge_item = column_test::shifted_text("zelkor_user_input_programme_textbox");
  const std::string huge = column_test::shifted_text(std::string(ZELKOR_VALUE_SIZE, 'v'));
  ASSERT_EQ(Ini_PutString(project_store, column_test::shifted_text(section_of(1)).c_str(), huge_item.c_str(),
                          huge.c_str()),
            0);
  tick(2);
  choose(MENUBAR_copy_items);
  tick(2);
  tick(0);
  rt_test::answerMessageBox(IDOK);
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();

  ASSERT_EQ(message_boxes().size(), 1u);
  EXPECT_EQ(message_boxes().back().text, "您好！此控件后面有内容超过99999字节的控件，无法移动，无法粘贴！");
  EXPECT_EQ(block_comments(), (std::vector<std::string>{"a0", "a1", "a2"}));
  EXPECT_EQ(count_item(), "3");
  EXPECT_FALSE(Ini_SectionExists(project_store, column_test::shifted_text(section_of(3)).c_str()));
  char* kept = nullptr;
  ASSERT_EQ(Ini_GetPointerToString(project_store, column_test::shifted_text(section_of(1)).c_str(),
                                   huge_item.c_str(), &kept),
            1);
  EXPECT_EQ(kept, huge);
}

TEST_F(PasteTest, PasteInsideAnOpenStructureIsIndentedFromTheLeftEdge) {
  open_blocks("a", {if_start, assign, if_end});
  tick(0);
  tick(2);
  choose(MENUBAR_copy_items);
  tick(2);
  block_left = 330;  // wherever the last edits left it
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();

  EXPECT_EQ(block_comments(), (std::vector<std::string>{"a0", "a0", "a2", "a1", "a2"}));
  const int lefts[] = {250, 270, 270, 270, 250};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(attr(button(i), ATTR_LEFT), lefts[i]) << "block " << i;
}

TEST_F(PasteTest, AnEmptyCopyPastesNothingButRebuildsTheView) {
  open_blocks("a", {assign, set_io});
  choose(MENUBAR_copy_items);
  EXPECT_EQ(clipboard_item("Zelkor_Copyed_Numbers"), "0");
  const int old_panel = fronpan();
  tick(1);
  choose(MENUBAR_Save_Items);
  rt_test::processEvents();
  EXPECT_NE(fronpan(), old_panel);
  EXPECT_EQ(block_comments(), (std::vector<std::string>{"a0", "a1"}));
  EXPECT_EQ(count_item(), "2");
  EXPECT_EQ(list_lines().size(), 2u);
}

TEST_F(PasteTest, WithoutAProjectCopyAndPasteAreRefused) {
  project_path[0] = '\0';
  rt_test::answerMessageBox(IDOK);
  rt_test::answerMessageBox(IDOK);
  choose(MENUBAR_copy_items);
  choose(MENUBAR_Save_Items);
  const auto boxes = message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "您好！请建立或打开一个程序再进行复制操作！");
  EXPECT_EQ(boxes[1].text, "您好！请建立或打开一个程序再进行粘贴操作！");
  for (const auto& box : boxes) {
    EXPECT_EQ(box.title, "程序文件未打开或未建立提示！");
    EXPECT_EQ(box.style, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
  }
  EXPECT_FALSE(fs::exists(clipboard_file()));
  EXPECT_EQ(rt_test::topPopup(), 0);
}

// A copy whose project or clipboard cannot be written says so: a clipboard naming blocks that the
// file does not hold would paste the wrong ones.
TEST_F(PasteTest, ACopyThatCannotBeWrittenSaysSo) {
  open_blocks("a", {assign, set_io});
  tick(0);
  const std::string project = project_path;
  struct Case {
    const char* name;
    std::function<void()> prepare;
    std::string text;
    std::string title;
  } cases[] = {
      {"project folder gone",
       [this] { std::strcpy(project_path, (folder_ / "gone" / "a.vlx").c_str()); },
       "您好！程序文件保存失败，请检查文件路径和磁盘空间后再试！", "保存提示信息"},
      // Linux takes the byte in a file name; the clipboard store cannot hold it.
      {"path holds a control byte",
       [this] { std::strcpy(project_path, (folder_ / "a\x01" "b.vlx").c_str()); },
       "您好！此程序文件的路径中含有无法保存的控制字符，无法复制！", "复制提示信息"},
      {"clipboard not writable", [] { fs::create_directory(clipboard_file()); },
       "您好！复制信息写入失败，请检查安装目录是否可以写入！", "复制提示信息"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(project_path, project.c_str());
    c.prepare();
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDOK);
    choose(MENUBAR_copy_items);
    const auto boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_TRUE(busy_window_gone(boxes[0])) << "the busy window stood under the message";
    EXPECT_FALSE(fs::is_regular_file(clipboard_file()));
    EXPECT_EQ(rt_test::topPopup(), 0) << "busy indicator left on";
  }
  fs::remove(clipboard_file());
  std::strcpy(project_path, project.c_str());
}

// Every refused paste says why and leaves the project, its file and its view as they were.
TEST_F(PasteTest, ARefusedPasteChangesNothing) {
  const std::string only_one = "您好！粘贴时只能有一个控件项被选定！请将程序框架里面的项只选一项再进行粘贴！";
  const std::string nothing_copied = "您好！没有可以粘贴的控件，请先选定控件并复制后再粘贴！";
  const std::string source_changed = "您好！复制控件的源程序文件已改变，请重新复制控件后再粘贴！";
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> prepare;  // after a valid copy of block 0, before the paste
    std::string text;
    std::string title = "粘贴提示信息";
    bool project_written = true;
  };
  // A clipboard whose count no project can hold is a damaged file.
  const auto corrupt_count = [](const char* count) {
    return Case{count,
                [count](const fs::path&) {
                  write_clipboard_of(count, project_path, {"0"});
                  tick(1);
                },
                "您好！此文件已损坏或不是brivale程序文件，无法打开！\n" + clipboard_file().string(), "文件打开提示"};
  };
  const std::vector<Case> cases = {
      {"no tick", [](const fs::path&) {}, only_one, "粘贴提示信息", false},
      {"two ticks", [](const fs::path&) { tick(0), tick(1); }, only_one, "粘贴提示信息", false},
      {"insert armed",
       [](const fs::path&) {
         tick(1);
         mode_insert_flag = 1;
       },
       "您好！请完成插入或替换操作后再粘贴！", "删除或插入工作未完成提示信息", false},
      {"clipboard missing",
       [](const fs::path&) {
         fs::remove(clipboard_file());
         tick(1);
       },
       nothing_copied},
      {"clipboard not an ini file",
       [](const fs::path&) {
         std::ofstream(clipboard_file(), std::ios::binary) << std::string(300, '[') << "\n=\n";
         tick(1);
       },
       nothing_copied},
      {"position not a number",
       [](const fs::path&) {
         write_clipboard_of("1", project_path, {"x"});
         tick(1);
       },
       nothing_copied},
      corrupt_count("2147483647"),
      corrupt_count("-1"),
      corrupt_count("100000"),
      {"count larger than the positions",
       [](const fs::path&) {
         write_clipboard_of("2", project_path, {"0"});
         tick(1);
       },
       nothing_copied},
      {"source file gone",
       [](const fs::path& folder) {
         write_clipboard_of("1", (folder / "gone.vlx").string(), {"0"});
         tick(1);
       },
       "您好！复制控件的源程序文件无法读取，请检查该文件是否存在！"},
      {"position beyond the source's blocks",
       [](const fs::path&) {
         write_clipboard_of("2", project_path, {"0", "3"});
         tick(1);
       },
       source_changed},
      {"source section without a type",
       [](const fs::path& folder) {
         const fs::path source = folder / "holed.vlx";
         IniText store = Ini_New(1);
         put_shifted(store, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", "2");
         put_shifted(store, "130", "zelkor_control_NO", "5");
         put_shifted(store, "210", blocks::comment_item, "no type");
         Ini_WriteToFile(store, source.c_str());
         Ini_Dispose(store);
         write_clipboard_of("1", source.string(), {"1"});
         tick(1);
       },
       source_changed},
      // Written by an instance that kept no check: the positions alone cannot vouch for the blocks.
      {"no check of the blocks",
       [](const fs::path&) {
         write_clipboard_of("1", project_path, {"0"});
         tick(1);
       },
       "您好！复制信息中没有控件内容的校验记录，请重新复制控件后再粘贴！"},
      {"a check of other blocks",
       [](const fs::path&) {
         write_clipboard_of("1", project_path, {"0"}, std::string(64, '0'));
         tick(1);
       },
       source_changed},
      // Refused before the source is read: that these blocks are not there is not asked.
      {"more distinct blocks than a paste inserts",
       [](const fs::path&) {
         write_clipboard_of(std::to_string(paste::max_paste_count + 1), project_path,
                            positions_from(0, paste::max_paste_count + 1));
         tick(1);
       },
       "您好！一次最多粘贴10000个控件，请重新复制较少的控件后再粘贴！"},
      // At the bound the paste goes on to the source, which lacks these blocks.
      {"as many distinct blocks as a paste inserts",
       [](const fs::path&) {
         write_clipboard_of(std::to_string(paste::max_paste_count), project_path,
                            positions_from(0, paste::max_paste_count));
         tick(1);
       },
       source_changed},
      {"count at the format's limit",
       [](const fs::path&) {
         put("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", "99999");
         tick(1);
       },
       "您好！粘贴后控件总数将超过99999个，无法粘贴！"},
  };

  int serial = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switch_project("p" + std::to_string(++serial) + ".vlx");
    open_blocks("a", {assign, set_io, get_io});
    tick(0);
    choose(MENUBAR_copy_items);
    tick(0);
    fs::remove(project_path);
    mode_insert_flag = 0;
    c.prepare(folder_);
    const std::string count = count_item();
    const auto comments = block_comments();
    const int panel = fronpan();
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDOK);
    choose(MENUBAR_Save_Items);
    rt_test::processEvents();

    const auto boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].title, c.title);
    EXPECT_TRUE(busy_window_gone(boxes[0])) << "the busy window stood under the message";
    EXPECT_EQ(fronpan(), panel);
    EXPECT_EQ(count_item(), count);
    EXPECT_EQ(block_comments(), comments);
    EXPECT_FALSE(Ini_SectionExists(project_store, "\1")) << "no stray section";
    EXPECT_EQ(get(section_of(3), "zelkor_control_NO"), "") << "nothing behind the last block";
    EXPECT_EQ(fs::exists(project_path), c.project_written);
    EXPECT_EQ(rt_test::topPopup(), 0) << "busy indicator left on";
  }
  mode_insert_flag = 0;
}

// The source a copy names is read only when it is a regular file: a FIFO without a writer or an
// endless device held the program for good (each case runs in a child that an alarm ends), a
// folder holds nothing; each is refused as a missing source is. A source larger than any file of
// the format is refused as a damaged file, before it is read.
TEST_F(PasteTest, ASourceThatCannotBeAProjectIsRefusedUnread) {
  const fs::path fifo = folder_ / "fifo.vlx", folder = folder_ / "folder.vlx", huge = folder_ / "huge.vlx";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  std::ofstream(huge).close();
  fs::resize_file(huge, static_cast<std::uintmax_t>(zelkor_largest_file_size) + 1);  // sparse
  const std::string unreadable = "您好！复制控件的源程序文件无法读取，请检查该文件是否存在！";
  struct Case {
    const char* what;
    fs::path source;
    std::string text, title;
  } cases[] = {
      {"FIFO", fifo, unreadable, "粘贴提示信息"},
      {"endless device", "/dev/zero", unreadable, "粘贴提示信息"},
      {"folder", folder, unreadable, "粘贴提示信息"},
      {"one byte over the largest file of the format", huge,
       "您好！此文件已损坏或不是brivale程序文件，无法打开！\n" + huge.string(), "文件打开提示"},
  };
  open_blocks("a", {assign, set_io, get_io});
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run-time has threads of its own
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          alarm(30);
          write_clipboard_of("1", c.source.string(), {"0"});
          tick(1);
          const std::string count = count_item();
          const int panel = fronpan();
          rt_test::clearRecords();
          rt_test::answerMessageBox(IDOK);
          choose(MENUBAR_Save_Items);
          const auto boxes = message_boxes();
          const bool ok = boxes.size() == 1 && boxes[0].text == c.text && boxes[0].title == c.title &&
                          count_item() == count && fronpan() == panel;
          if (!boxes.empty()) std::fprintf(stderr, "%s\n", boxes.back().text.c_str());
          std::fflush(nullptr);
          std::error_code ignored;
          fs::remove_all(folder_, ignored);  // no TearDown after _Exit
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace

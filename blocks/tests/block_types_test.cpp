#include "blocks/block_types.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "expect.h"

using namespace blocks;

namespace {

std::set<int> types_where(auto predicate) {
  std::set<int> numbers;
  for (const BlockType& t : block_types())
    if (t.number != library_block_type && predicate(t)) numbers.insert(t.number);
  return numbers;
}

}  // namespace

TEST(BlockTypes, NumbersAreOneToThirtyFiveAndTheLibraryBlock) {
  std::set<int> numbers;
  for (const BlockType& t : block_types()) numbers.insert(t.number);
  std::set<int> expected;
  for (int i = 1; i <= 35; ++i) expected.insert(i);
  expected.insert(100);
  EXPECT_EQ(numbers, expected);
  for (int n : {-1, 0, 36, 99, 101, 1000}) EXPECT_EQ(find_block_type(n), nullptr) << n;
  for (int n : expected) {
    ASSERT_NE(find_block_type(n), nullptr);
    EXPECT_EQ(find_block_type(n)->number, n);
  }
}

TEST(BlockTypes, TextsAreGbkBytes) {
  EXPECT_EQ(test::bytes_of(find_block_type(1)->button_label), "CF B5 CD B3 B3 F5 CA BC BB AF ");
  EXPECT_STREQ(find_block_type(1)->stored_name, "system initialize");
}

TEST(BlockTypes, TypesWithoutDialog) {
  EXPECT_EQ(types_where([](const BlockType& t) { return !t.has_dialog(); }),
            (std::set<int>{3, 4, 8, 14, 15, 16, 18, 22, 27, 29}));
  for (const BlockType& t : block_types()) {
    EXPECT_EQ(t.dialog_panel == nullptr, !t.has_dialog()) << t.number;
    EXPECT_EQ(t.ok_callback == nullptr, !t.has_dialog() || t.number == 100) << t.number;
    EXPECT_STREQ(t.handler_name(), t.has_dialog() ? "zelkor_system_init_installevent_function"
                                                  : "zelkor_system_init_installevent_function_2");
  }
  EXPECT_STREQ(find_block_type(100)->dialog_panel, "PANEL_LIBG");
  EXPECT_STREQ(find_block_type(21)->dialog_panel, "PANEL_FOR");
  EXPECT_STREQ(find_block_type(28)->dialog_panel, "PANEL_T_S");
}

TEST(BlockTypes, StructuresPairByKindAndColour) {
  EXPECT_EQ(types_where([](const BlockType& t) { return t.role == BlockRole::structure_start; }),
            (std::set<int>{13, 15, 17, 21, 26, 28}));
  EXPECT_EQ(types_where([](const BlockType& t) { return t.role == BlockRole::structure_end; }),
            (std::set<int>{14, 16, 18, 22, 27, 29}));
  struct Pair { int start, end, colour; };
  for (Pair p : {Pair{13, 14, 0x008000}, {15, 16, 0x008080}, {17, 18, 0xFF0000}, {21, 22, 0x00FF00},
                 {26, 27, 0x0000FF}, {28, 29, 0x00FFFF}}) {
    const BlockType* s = find_block_type(p.start);
    const BlockType* e = find_block_type(p.end);
    EXPECT_EQ(s->structure, e->structure);
    EXPECT_NE(s->structure, StructureKind::none);
    EXPECT_EQ(block_colour(*s), p.colour);
    EXPECT_EQ(block_colour(*e), p.colour);
  }
  for (int plain : types_where([](const BlockType& t) { return t.role == BlockRole::plain; })) {
    EXPECT_EQ(find_block_type(plain)->colour, no_colour) << plain;
    EXPECT_EQ(find_block_type(plain)->structure, StructureKind::none) << plain;
  }
}

TEST(BlockTypes, LibraryBlockRoleAndColourFollowItsKind) {
  const BlockType& lib = *find_block_type(100);
  EXPECT_STREQ(lib.stored_name, "userlib ctrl");
  EXPECT_EQ(block_role(lib, 2), BlockRole::structure_start);
  EXPECT_EQ(block_role(lib, 3), BlockRole::structure_end);
  EXPECT_EQ(block_role(lib, 1), BlockRole::plain);
  EXPECT_EQ(block_colour(lib, 2), 0xFF00FF);
  EXPECT_EQ(block_colour(lib, 3), 0xFF00FF);
  EXPECT_EQ(block_colour(lib, 1), no_colour);
  EXPECT_EQ(lib.button_label, nullptr);
  EXPECT_EQ(lib.cn_name, nullptr);
}

TEST(BlockTypes, ChineseNameFollowsLabelExceptDelayAndTimerInit) {
  for (const BlockType& t : block_types()) {
    if (t.number == 4 || t.number == 23 || t.number == 100) continue;
    EXPECT_STREQ(t.cn_name, t.button_label) << t.number;
  }
  EXPECT_EQ(find_block_type(4)->cn_name, nullptr);
  EXPECT_STREQ(find_block_type(23)->button_label, "延时X秒");
  EXPECT_STREQ(find_block_type(23)->cn_name, "延时X毫秒");
}

TEST(BlockTypes, PaletteControlsAndTooltips) {
  std::set<int> controls;
  for (const BlockType& t : block_types()) {
    if (t.number == 100) continue;
    controls.insert(t.palette_number);
    EXPECT_EQ(find_block_type_by_palette_control(t.palette_number), &t);
  }
  std::set<int> expected;
  for (int c = 2; c <= 37; ++c)
    if (c != 7) expected.insert(c);
  EXPECT_EQ(controls, expected);
  for (int c : {0, 1, 7, 38, 39, 40, 41, 42, 43, 44, 45})
    EXPECT_EQ(find_block_type_by_palette_control(c), nullptr) << c;

  EXPECT_EQ(types_where([](const BlockType& t) { return t.palette_tooltip == nullptr; }), std::set<int>{4});
  EXPECT_STREQ(find_block_type_by_palette_control(2)->palette_control, "BTN_TIMER_INIT");
  EXPECT_STREQ(find_block_type_by_palette_control(37)->palette_control, "BUTTON_SYS_INIT");
  // Tooltips that differ from the labels.
  EXPECT_STREQ(find_block_type(6)->palette_tooltip, "设定跳转标签");
  EXPECT_STREQ(find_block_type(6)->button_label, "设置跳转标签");
  EXPECT_STREQ(find_block_type(29)->palette_tooltip, "定时中断结束");
  EXPECT_STREQ(find_block_type(30)->palette_tooltip, "定时中断启/停开关");
  EXPECT_STREQ(find_block_type(21)->palette_tooltip, "for循环结构开始");
  EXPECT_STREQ(find_block_type(23)->palette_tooltip, "程序延时X毫秒");
}

TEST(BlockTypes, BitmapsAndInsertionCallbacks) {
  for (const BlockType& t : block_types()) {
    if (t.number == 100) continue;
    std::string bitmap = t.bitmap;
    EXPECT_EQ(bitmap.rfind("icons/", 0), 0u) << t.number;
    EXPECT_TRUE(bitmap.ends_with(".bmp")) << t.number;
    std::string callback = t.insert_callback;
    bool bare = t.number == 17 || t.number == 20;
    EXPECT_EQ(callback.ends_with("_callback"), !bare) << callback;
  }
  EXPECT_STREQ(find_block_type(1)->bitmap, "icons/sys_init.bmp");
  EXPECT_STREQ(find_block_type(26)->bitmap, "icons/zelkor_EX_init_start.bmp");
  EXPECT_STREQ(find_block_type(17)->insert_callback, "zelkor_while_start");
  EXPECT_STREQ(find_block_type(20)->insert_callback, "zelkor_com_send_chinese");
  EXPECT_STREQ(find_block_type(4)->insert_callback, "zelkor_timer0_init_callback");
}

TEST(NewBlockSection, ItemsInWriteOrder) {
  EXPECT_EQ(new_block_section_items(*find_block_type(2), 12),
            (Items{{"zelkor_control_type", "CTRL_PICTURE_TOGGLE_BUTTON"},
                   {"zelkor_control_name", "define variety"},
                   {"zelkor_control_ID", "12"},
                   {"zelkor_control_NO", "2"},
                   {"zelkor_ctrl_cn_name", "自定义变量"},
                   {"zelkor_parameter_1", "0"},
                   {"zelkor_parameter_2", "0"},
                   {"zelkor_parameter_3", "0"},
                   {"zelkor_parameter_4", "0"},
                   {"zelkor_parameter_5", "0"}}));
}

TEST(NewBlockSection, DefaultsPerType) {
  struct Case { int type; const char* p1; };
  for (Case c : {Case{14, "\n}\n"}, {16, "\n}\n"}, {18, "\n}\n"}, {22, "\n}\n"}, {27, "\n}\n"},
                 {29, "\n}\n"}, {15, "\nelse\n{\n"}, {3, "0"}, {13, "0"}, {35, "0"}}) {
    Items items = new_block_section_items(*find_block_type(c.type), 5);
    EXPECT_EQ(*find_item(items, "zelkor_parameter_1"), c.p1) << c.type;
    for (int i = 2; i <= 5; ++i) EXPECT_EQ(*find_item(items, "zelkor_parameter_" + std::to_string(i)), "0");
    EXPECT_EQ(find_item(items, "zelkor_parameter_6"), nullptr);
    EXPECT_EQ(find_item(items, "zelkor_user_explain_textbox"), nullptr);
  }
}

TEST(NewBlockSection, TimerInitWritesNoChineseName) {
  Items items = new_block_section_items(*find_block_type(4), 3);
  EXPECT_EQ(items.size(), 9u);
  EXPECT_EQ(find_item(items, "zelkor_ctrl_cn_name"), nullptr);
  EXPECT_EQ(*find_item(items, "zelkor_control_name"), "timer initialize");
}

TEST(NewBlockSection, SystemInitCarriesTheNotice) {
  Items items = new_block_section_items(*find_block_type(1), 3);
  for (int i = 1; i <= 5; ++i) {
    const std::string& p = *find_item(items, "zelkor_parameter_" + std::to_string(i));
    EXPECT_EQ(p.size(), 258u);
    EXPECT_EQ(p.rfind("//", 0), 0u);
    EXPECT_EQ(p.find('\n'), std::string::npos);
  }
}

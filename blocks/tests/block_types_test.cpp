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

// Every built-in row with the texts the type table gives, once; the other tests check how the rows
// relate to each other.
TEST(BlockTypes, EveryRowHoldsTheTextsOfTheTypeTable) {
  struct Row {
    int number;
    const char* stored_name;
    const char* button_label;
    const char* cn_name;
    const char* palette_control;
    int palette_number;
    const char* palette_tooltip;
    const char* bitmap;
  } rows[] = {
      {1, "system initialize", "系统初始化", "系统初始化", "BUTTON_SYS_INIT", 37, "系统初始化", "icons/sys_init.bmp"},
      {2, "define variety", "自定义变量", "自定义变量", "BTN_DEFINE_VARIETY", 32, "自定义变量", "icons/zelkor_define_varieties.bmp"},
      {3, "serial com initialize", "串口初始化", "串口初始化", "BTN_COM_INIT", 36, "串口初始化", "icons/zelkor_com_init.bmp"},
      {4, "timer initialize", "定时器初始化", nullptr, "BTN_TIMER_INIT", 2, nullptr, "icons/zelkor_timer_init.bmp"},
      {5, "set variety value", "变量赋值", "变量赋值", "BTN_SET_VARIETY_VALUE", 3, "变量赋值", "icons/zelkor_set_variety_value.bmp"},
      {6, "set bookmark", "设置跳转标签", "设置跳转标签", "BTN_SET_BOOKMARK", 35, "设定跳转标签", "icons/zelkor_set_bookmark.bmp"},
      {7, "goto bookmark", "跳转到标签", "跳转到标签", "BTN_GOTO_BOOKMARK", 34, "跳转到标签", "icons/zelkor_goto_bookmark.bmp"},
      {8, "AD initialize", "AD初始化", "AD初始化", "BTN_AD_INIT", 33, "AD模数转换初始化", "icons/zelkor_AD_init.bmp"},
      {9, "Get AD value", "读取AD值", "读取AD值", "BTN_GET_AD_VALUE", 29, "读取AD转换值", "icons/zelkor_get_AD_value.bmp"},
      {10, "Get temperature value", "读取温度值", "读取温度值", "BTN_GET_TEMPERATURE", 31, "读取温度值", "icons/zelkor_get_temperature_value.bmp"},
      {11, "Set IO value", "设定IO值", "设定IO值", "BTN_SET_IO", 30, "设定IO输出值", "icons/zelkor_set_IO.bmp"},
      {12, "Get IO value", "读取IO值", "读取IO值", "BTN_GET_IO_VALUE", 26, "读取IO输入值", "icons/zelkor_get_IO.bmp"},
      {13, "if start", "IF结构开始", "IF结构开始", "BTN_IF_START", 28, "IF条件结构开始", "icons/zelkor_if_start.bmp"},
      {14, "if end", "IF结构结束", "IF结构结束", "BTN_IF_END", 27, "IF条件结构结束", "icons/zelkor_if_end.bmp"},
      {15, "else start", "else结构开始", "else结构开始", "BTN_ELSE_START", 23, "else条件结构开始", "icons/zelkor_else_start.bmp"},
      {16, "else end", "else结构结束", "else结构结束", "BTN_ELSE_END", 25, "else条件结构结束", "icons/zelkor_else_end.bmp"},
      {17, "while start", "while循环开始", "while循环开始", "BTN_WHILE_START", 24, "while循环结构开始", "icons/zelkor_while_start.bmp"},
      {18, "while end", "while循环结束", "while循环结束", "BTN_WHILE_END", 20, "while循环结构结束", "icons/zelkor_while_end.bmp"},
      {19, "com send data", "串口发送数据", "串口发送数据", "BTN_COM_SEND", 22, "串口发送数据", "icons/zelkor_com_send.bmp"},
      {20, "com send chinese data", "串口发送中文数据", "串口发送中文数据", "BTN_COM_SEND_CN", 21, "串口发送中文数据", "icons/zelkor_com_send_chinese.bmp"},
      {21, "for start", "FOR循环开始", "FOR循环开始", "BTN_FOR_START", 17, "for循环结构开始", "icons/zelkor_for_start.bmp"},
      {22, "for end", "FOR循环结束", "FOR循环结束", "BTN_FOR_END", 19, "for循环结构结束", "icons/zelkor_for_end.bmp"},
      {23, "time delay", "延时X秒", "延时X毫秒", "BTN_TIME_DELAY", 18, "程序延时X毫秒", "icons/zelkor_time_delay.bmp"},
      {24, "user customize programme", "用户自写程序", "用户自写程序", "BTN_USER_CUSTOMIZE", 16, "用户自写程序", "icons/zelkor_user_customize_programe.bmp"},
      {25, "init externer interrupt", "初始化外部中断", "初始化外部中断", "BTN_INIT_EXIRQ", 15, "外部中断初始化", "icons/zelkor_init_exirq.bmp"},
      {26, "externer interrupt start", "外部中断开始", "外部中断开始", "BTN_EXIRQ_START", 14, "外部中断开始", "icons/zelkor_EX_init_start.bmp"},
      {27, "externer interrupt end", "外部中断结束", "外部中断结束", "BTN_EXIRQ_END", 13, "外部中断结束", "icons/zelkor_EX_init_end.bmp"},
      {28, "timer interrupt start", "定时器中断开始", "定时器中断开始", "BTN_TIMER_INT_START", 12, "定时器中断开始", "icons/zelkor_timer_int_start.bmp"},
      {29, "timer interrupt end", "定时器中断结束", "定时器中断结束", "BTN_TIMER_INT_END", 11, "定时中断结束", "icons/zelkor_timer_int_end.bmp"},
      {30, "timer interrupt open or shutdown", "定时器中断启停开关", "定时器中断启停开关", "BTN_TIMER_OPEN_STATUE", 10, "定时中断启/停开关", "icons/zelkor_timer_init_open_shutdown.bmp"},
      {31, "logic_numeric_caculation", "逻辑运算", "逻辑运算", "BTN_LOGIC_NUMBER", 4, "逻辑运算", "icons/zelkor_logic_numeric.bmp"},
      {32, "initialize IIC", "初始化IIC总线", "初始化IIC总线", "BTN_IIC_INIT", 9, "初始化IIC接口", "icons/zelkor_IIC_init.bmp"},
      {33, "write IIC", "写IIC总线", "写IIC总线", "BTN_IIC_WRITE", 6, "往IIC总线写数据", "icons/zelkor_IIC_write.bmp"},
      {34, "read IIC", "读IIC总线", "读IIC总线", "BTN_IIC_READ", 5, "从IIC总线读取数据", "icons/zelkor_IIC_read.bmp"},
      {35, "invoke sub vlx file", "子程序文件调用", "子程序文件调用", "BTN_SUB_FILE", 8, "程序文件调用", "icons/zelkor_invoke_sub_vlx_file.bmp"},
  };
  auto same = [](const char* a, const char* b) { return a == b || (a && b && std::string(a) == b); };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.number);
    const BlockType* t = find_block_type(row.number);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->stored_name, row.stored_name);
    EXPECT_STREQ(t->button_label, row.button_label);
    EXPECT_TRUE(same(t->cn_name, row.cn_name)) << (t->cn_name ? t->cn_name : "(not written)");
    EXPECT_STREQ(t->palette_control, row.palette_control);
    EXPECT_EQ(t->palette_number, row.palette_number);
    EXPECT_TRUE(same(t->palette_tooltip, row.palette_tooltip)) << (t->palette_tooltip ? t->palette_tooltip : "(none)");
    EXPECT_STREQ(t->bitmap, row.bitmap);
  }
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

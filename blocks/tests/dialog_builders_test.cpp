#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blocks/block_builders.h"
#include "blocks/dialog_rings.h"
#include "expect.h"

using namespace blocks;
using test::check;
using test::stored;

TEST(SystemInitDialog, WritesTheSourceAndTheCommentOnly) {
  check({
      {"default source", [] { return build_system_init(0, "start"); },
       Items{{"zelkor_parameter_1", "0"}, {"zelkor_user_explain_textbox", "start"}}},
      {"external source", [] { return build_system_init(1, ""); },
       Items{{"zelkor_parameter_1", "1"}, {"zelkor_user_explain_textbox", ""}}},
  });
  EXPECT_STREQ(init_config_section, "zelkor_init_config_programme_source");
}

TEST(VariableDialogs, Items) {
  check({
      {"define", [] { return build_define_variable("unsigned char", "count", "0", "计数"); },
       stored({"unsigned char", "count", "0", "0", "0"}, "计数")},
      {"define empty name", [] { return build_define_variable("int", "", "", ""); },
       stored({"int", "", "", "0", "0"}, "")},
      {"define multi-line comment", [] { return build_define_variable("double", "x", "1.5", "a\nb"); },
       stored({"double", "x", "1.5", "0", "0"}, "a\nb")},
      {"set x=5", [] { return build_set_variable("x", "5", ""); },
       stored({"\nx=5;\n", "x", "5", "0", "0"}, "")},
      {"set empty", [] { return build_set_variable("", "", "c"); },
       stored({"\n=;\n", "", "", "0", "0"}, "c")},
  });
}

TEST(VariableDialogs, NameListedIgnoresLetterCaseOnly) {
  std::vector<std::string> list{"zelkor_serial_buffer", "zelkor_serial_receive_bytes", "Count"};
  EXPECT_TRUE(variable_name_listed(list, "count"));
  EXPECT_TRUE(variable_name_listed(list, "ZELKOR_SERIAL_BUFFER"));
  EXPECT_FALSE(variable_name_listed(list, "coun"));
  EXPECT_FALSE(variable_name_listed(list, "counts"));
  EXPECT_FALSE(variable_name_listed(list, ""));
  EXPECT_FALSE(variable_name_listed({}, "x"));
  // Two double-byte characters whose trail bytes differ only as 'A' (0x41) and 'a' (0x61) do.
  std::vector<std::string> chinese{"\xB0\x41\xB0\x42"};
  EXPECT_TRUE(variable_name_listed(chinese, "\xB0\x41\xB0\x42"));
  EXPECT_FALSE(variable_name_listed(chinese, "\xB0\x61\xB0\x62"));
  EXPECT_TRUE(variable_name_listed(std::vector<std::string>{"变量A"}, "变量a"));
}

TEST(VariableDialogs, ExistsMessage) {
  EXPECT_STREQ(variable_exists_title, "变量已存在提示信息");
  EXPECT_STREQ(variable_exists_message,
               "您好！您正在修改之前定义过的变量，如果您正在以这个名字重新定义新变量的话，此变量之前已经存在，请注意检查！点击Variety按钮查看已有变量！");
}

TEST(BookmarkDialogs, Items) {
  check({
      {"set loop1", [] { return build_set_bookmark("loop1", "x"); }, stored({"loop1:\n", "loop1", "0", "0", "0"}, "x")},
      {"goto loop1", [] { return build_goto_bookmark("loop1", ""); },
       stored({"goto loop1;\n", "loop1", "0", "0", "0"}, "")},
      {"set empty", [] { return build_set_bookmark("", ""); }, stored({":\n", "", "0", "0", "0"}, "")},
      {"goto empty", [] { return build_goto_bookmark("", ""); }, stored({"goto ;\n", "", "0", "0", "0"}, "")},
  });
}

TEST(IoDialogs, Items) {
  check({
      {"set defaults", [] { return build_set_io("P0", "0", ""); }, stored({"P0=0;\n", "P0", "0", "0", "0"}, "")},
      {"set P1_3", [] { return build_set_io("P1_3", "0", "led"); },
       stored({"P1_3=0;\n", "P1_3", "0", "0", "0"}, "led")},
      {"get k=P2", [] { return build_get_io("P2", "k", ""); }, stored({"k=P2;\n", "P2", "k", "0", "0"}, "")},
      {"get empty variable", [] { return build_get_io("P0", "", ""); },
       stored({"=P0;\n", "P0", "", "0", "0"}, "")},
  });
}

TEST(IoDialogs, PinRingHasPortsThenBits) {
  const auto& items = io_pin_ring().items;
  ASSERT_EQ(items.size(), 36u);
  EXPECT_EQ(items[0].value, "P0");
  EXPECT_EQ(items[3].value, "P3");
  EXPECT_EQ(items[4].value, "P0_0");
  EXPECT_EQ(items[11].value, "P0_7");
  EXPECT_EQ(items[12].value, "P1_0");
  EXPECT_EQ(items[35].value, "P3_7");
  for (const auto& item : items) EXPECT_EQ(item.label, item.value);
}

TEST(ConditionDialogs, Items) {
  check({
      {"if a>10", [] { return build_if_start("a", ">", "10", ""); },
       stored({"if(a>10)\n{\n", "a", ">", "10", "0"}, "")},
      {"if empty operands", [] { return build_if_start("", "==", "", ""); },
       stored({"if(==)\n{\n", "", "==", "", "0"}, "")},
      {"while defaults", [] { return build_while_start("1", "==", "1", "forever"); },
       stored({"while(1==1)\n{\n", "1", "==", "1", "0"}, "forever")},
      {"while k!=0", [] { return build_while_start("k", "!=", "0", ""); },
       stored({"while(k!=0)\n{\n", "k", "!=", "0", "0"}, "")},
  });
}

TEST(ConditionDialogs, CompareRing) {
  const TextRing& ring = compare_operator_ring();
  std::vector<std::string> values;
  for (const auto& item : ring.items) values.push_back(item.value);
  EXPECT_EQ(values, (std::vector<std::string>{"==", ">", "<", ">=", "<=", "!="}));
  EXPECT_EQ(ring.items[1].label, "大于");
  EXPECT_EQ(ring.default_index, 0u);
}

TEST(ForDialog, NameFromTheClock) {
  EXPECT_EQ(for_loop_variable_name({2009, 3, 7, 9, 5, 2}, {}), "for_200937952");
  EXPECT_EQ(for_loop_variable_name({2024, 12, 31, 23, 59, 59}, {}), "for_20241231235959");
  check({
      {"for 10", [] { return build_for_start("10", "", {2009, 3, 7, 9, 5, 2}, {}); },
       stored({"\nfor(for_200937952=0;for_200937952<10;for_200937952++)\n{\n", "for_200937952", "10", "0", "0"},
              "")},
      {"for variable count", [] { return build_for_start("n", "c", {2009, 3, 7, 9, 5, 2}, {}); },
       stored({"\nfor(for_200937952=0;for_200937952<n;for_200937952++)\n{\n", "for_200937952", "n", "0", "0"},
              "c")},
  });
}

TEST(ForDialog, TwoBlocksInTheSameSecondGetDifferentNames) {
  BlockClock now{2009, 3, 7, 9, 5, 2};
  std::vector<std::string> used;
  for (int i = 0; i < 4; ++i) {
    BlockBuild b = build_for_start("3", "", now, used);
    ASSERT_TRUE(b.ok());
    used.push_back(*find_item(b.items, "zelkor_parameter_2"));
  }
  EXPECT_EQ(used, (std::vector<std::string>{"for_200937952", "for_200937952_2", "for_200937952_3",
                                            "for_200937952_4"}));
  BlockBuild b = build_for_start("3", "", now, used);
  EXPECT_EQ(*find_item(b.items, "zelkor_parameter_1"),
            "\nfor(for_200937952_5=0;for_200937952_5<3;for_200937952_5++)\n{\n");
}

TEST(ForDialog, UnpaddedDatesThatReadTheSameGetDifferentNames) {
  std::vector<std::string> used{for_loop_variable_name({2009, 11, 1, 8, 0, 0}, {})};
  EXPECT_EQ(used[0], "for_2009111800");
  EXPECT_EQ(for_loop_variable_name({2009, 1, 11, 8, 0, 0}, used), "for_2009111800_2");
  // A gap left by a deleted block is reused only when no block holds that name.
  used = {"for_2009111800", "for_2009111800_3"};
  EXPECT_EQ(for_loop_variable_name({2009, 1, 11, 8, 0, 0}, used), "for_2009111800_2");
}

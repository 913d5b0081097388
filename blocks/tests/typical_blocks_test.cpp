#include "blocks/samples/typical_blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "blocks/block_builders.h"
#include "blocks/block_types.h"

using namespace blocks;

namespace {

// The dialog values that give each typical block.
const std::map<int, std::function<BlockBuild()>>& dialog_inputs() {
  static const std::map<int, std::function<BlockBuild()>> inputs{
      {2, [] { return build_define_variable("unsigned char", "count", "0", "计数器"); }},
      {5, [] { return build_set_variable("x", "5", "赋值"); }},
      {6, [] { return build_set_bookmark("loop1", ""); }},
      {7, [] { return build_goto_bookmark("loop1", ""); }},
      {9, [] { return build_get_ad_value("adv", "3", ""); }},
      {10, [] { return build_get_temperature("temp", ""); }},
      {11, [] { return build_set_io("P1_3", "0", "点亮"); }},
      {12, [] { return build_get_io("P2", "k", ""); }},
      {13, [] { return build_if_start("a", ">", "10", ""); }},
      {17, [] { return build_while_start("1", "==", "1", ""); }},
      {19, [] { return build_com_send_data("0x55", ""); }},
      {20, [] { return build_com_send_chinese("中文", "", typical_loop_number, typical_array_number); }},
      {21, [] { return build_for_start("10", "", {2009, 3, 7, 9, 5, 2}, {}); }},
      {23, [] { return build_time_delay("500", ""); }},
      {24, [] { return build_user_code("P1=0x55", ""); }},
      {25, [] { return build_init_external_interrupt(1, 1, 1, ""); }},
      {26, [] { return build_external_interrupt_start(2, "P1=0;", ""); }},
      {28, [] { return build_timer_interrupt_start(1, "P1=~P1", 1, 50000, ""); }},
      {30, [] { return build_timer_open_shutdown(1, 1, ""); }},
      {31, [] { return build_logic("c", "a", "<<", "2", ""); }},
      {32, [] { return build_init_iic("P1^0", "P1^1", ""); }},
      {33, [] { return build_write_iic("buf", "8", "0x10", "0xa0", "AT2402", ""); }},
      {34, [] { return build_read_iic("buf", "8", "0x10", "0xa0", "AT2402", ""); }},
      {35, [] { return build_sub_file("sub.vlx", ""); }},
  };
  return inputs;
}

Items parameters_of(const Items& section) {
  Items p;
  for (const Item& i : section)
    if (i.name.starts_with("zelkor_parameter_")) p.push_back(i);
  return p;
}

}  // namespace

TEST(TypicalBlocks, OnePerBuiltInType) {
  ASSERT_EQ(typical_blocks().size(), 35u);
  for (int type = 1; type <= 35; ++type) {
    ASSERT_NE(typical_block(type), nullptr) << type;
    EXPECT_EQ(typical_blocks()[type - 1].type, type);
  }
  EXPECT_EQ(typical_block(36), nullptr);
}

TEST(TypicalBlocks, DialogBlocksComeFromTheirBuilders) {
  for (const auto& [type, build] : dialog_inputs()) {
    BlockBuild b = build();
    ASSERT_TRUE(b.ok()) << type << ": " << b.error;
    EXPECT_EQ(b.items, typical_block(type)->items) << "type " << type;
  }
  EXPECT_EQ(build_system_init(0, "系统初始化").items, typical_init_config_items());
}

TEST(TypicalBlocks, BlocksWithoutDialogKeepTheirInsertionItems) {
  for (const BlockType& t : block_types()) {
    if (t.number == library_block_type || (t.has_dialog() && t.number != 1)) continue;
    EXPECT_FALSE(dialog_inputs().contains(t.number));
    EXPECT_EQ(typical_block(t.number)->items, parameters_of(new_block_section_items(t, 1))) << t.number;
  }
}

TEST(TypicalBlocks, EveryDialogTypeHasInputs) {
  for (const BlockType& t : block_types()) {
    if (t.has_dialog() && t.number != 1 && t.number != library_block_type) {
      EXPECT_TRUE(dialog_inputs().contains(t.number)) << t.number;
    }
  }
}

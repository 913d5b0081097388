// Every block type's typical fragment, in a program of the shipped templates, compiles.
#include <gtest/gtest.h>

#include "program_test_util.h"

namespace {

using cg_test::B;
using cg_test::typical;

// Variables the typical blocks use, as globals.
std::vector<B> globals() {
  return {{"2", {"unsigned char", "x", "0"}}, {"2", {"unsigned char", "adv", "0"}}, {"2", {"int", "temp", "0"}},
          {"2", {"unsigned char", "k", "0"}}, {"2", {"unsigned char", "a", "0"}},   {"2", {"unsigned char", "c", "0"}},
          {"2", {"unsigned char", "buf[8]", "{0}"}}};
}

// Blocks placed before main, and inside main, so that the type's fragment stands where it belongs.
struct Context {
  std::vector<int> before_main, in_main;
};

Context context(int type) {
  switch (type) {
    case 6: case 7: return {{}, {6, 7}};
    case 13: case 14: return {{}, {13, 14}};
    case 15: case 16: return {{}, {13, 14, 15, 16}};
    case 17: case 18: return {{}, {17, 18}};
    case 21: case 22: return {{}, {21, 22}};
    case 26: case 27: return {{26, 27}, {}};
    case 28: case 29: return {{28, 29}, {30}};
    case 32: return {{32}, {}};
    case 33: case 34: return {{32}, {type}};
    default: return {{}, {type}};
  }
}

class EveryBlock : public ::testing::TestWithParam<int> {};

TEST_P(EveryBlock, TypicalFragmentCompiles) {
  const int type = GetParam();
  cg_test::TempDir dir;
  // The typical sub-program block names "sub.vlx" in the program folder.
  cg_test::project({typical(5), typical(24)}, std::nullopt).write(dir.path("sub.vlx"));

  std::vector<B> blocks = globals();
  const Context c = context(type);
  for (int t : c.before_main) blocks.push_back(typical(t));
  blocks.push_back(typical(1));
  blocks.push_back(typical(3));
  for (int t : c.in_main) blocks.push_back(typical(t));

  const cg_test::Program p = cg_test::build_program(blocks, dir);
  ASSERT_TRUE(p.generation.ok) << p.generation.messages;
  EXPECT_EQ(p.generation.messages, "");
  EXPECT_TRUE(p.hex_written) << p.back_end_message << "\n" << p.generation.c_text;
  // The system's own forms cause no compiler warning the user would have to read.
  EXPECT_NE(p.back_end_message.find("0个错误，0个警告"), std::string::npos) << p.back_end_message;
}

INSTANTIATE_TEST_SUITE_P(Types, EveryBlock, ::testing::Range(1, 36));

TEST(EveryBlockTogether, ProgramWithAllTypesAtOnceCompiles) {
  cg_test::TempDir dir;
  cg_test::project({typical(5)}, std::nullopt).write(dir.path("sub.vlx"));
  std::vector<B> blocks = globals();
  for (int t : {32, 26, 27, 28, 29, 1, 3, 4, 8}) blocks.push_back(typical(t));
  for (int t = 5; t <= 35; ++t) {
    if (t == 8 || (t >= 26 && t <= 29) || t == 32) continue;
    if (t == 14 || t == 16 || t == 18 || t == 22) continue;  // closed right after their starts
    blocks.push_back(typical(t));
    if (t == 13) blocks.push_back(typical(14));
    if (t == 15) blocks.push_back(typical(16));
    if (t == 17) blocks.push_back(typical(18));
    if (t == 21) blocks.push_back(typical(22));
  }
  const cg_test::Program p = cg_test::build_program(blocks, dir);
  ASSERT_TRUE(p.generation.ok) << p.generation.messages;
  EXPECT_TRUE(p.hex_written) << p.back_end_message << "\n" << p.generation.c_text;
}

TEST(FailingBuild, ShowsTheErrorAndLeavesNoHex) {
  cg_test::TempDir dir;
  // Own start-up: no templates, so the delay routine is never defined.
  const cg_test::Program p =
      cg_test::build_program({typical(1), typical(23)}, dir, "1");
  ASSERT_TRUE(p.generation.ok);
  EXPECT_FALSE(p.hex_written);
  EXPECT_NE(p.back_end_message.find("zelkor_delay_1ms"), std::string::npos) << p.back_end_message;
}

}  // namespace

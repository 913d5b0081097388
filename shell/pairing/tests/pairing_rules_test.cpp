// Which line closes a structure, and which labels the pairing table calls starts.
#include "pairing_rules.h"

#include <gtest/gtest.h>

namespace pairing {
namespace {

const std::vector<Pair> table = {{"IF开始", "IF结束"}, {"while开始", "while结束"}};

TEST(PairingRules, RowsTakeTheItemsTwoByTwoAndAnOddCountLeavesTheLastEndEmpty) {
  const std::vector<std::string> items = {"", "a", "b", "c"};
  auto item = [&](int k) { return k < static_cast<int>(items.size()) ? items[k] : std::string(); };
  const auto rows = pairs_from_items(3, item);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].start, "a");
  EXPECT_EQ(rows[0].end, "b");
  EXPECT_EQ(rows[1].start, "c");
  EXPECT_EQ(rows[1].end, "");
  EXPECT_TRUE(pairs_from_items(0, item).empty());
  EXPECT_TRUE(pairs_from_items(-4, item).empty());
}

TEST(PairingRules, OnlyALabelFirstFoundInAStartCellIsAStart) {
  EXPECT_EQ(end_label_of(table, "while开始"), "while结束");
  EXPECT_EQ(end_label_of(table, "IF结束"), std::nullopt);
  EXPECT_EQ(end_label_of(table, "变量赋值"), std::nullopt);
  // A label that an earlier row ends is no start, whatever later rows say.
  const std::vector<Pair> crossed = {{"A", "B"}, {"B", "C"}};
  EXPECT_EQ(end_label_of(crossed, "B"), std::nullopt);
  EXPECT_EQ(end_label_of({}, "A"), std::nullopt);
}

TEST(PairingRules, MatchingEndCountsNestedStructuresOfTheSameKind) {
  const std::vector<std::string> lines = {"IF开始", "IF开始", "while开始", "while结束", "IF结束", "IF结束", "x"};
  struct Case {
    int start;
    const char* end_label;
    std::optional<int> end;
  } cases[] = {
      {0, "IF结束", 5},
      {1, "IF结束", 4},
      {2, "while结束", 3},
      {6, "IF结束", std::nullopt},
      {7, "IF结束", std::nullopt},
      {-1, "IF结束", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(matching_end(lines, c.start, c.end_label), c.end) << "line " << c.start;
}

TEST(PairingRules, AStartWithoutEnoughEndsHasNoMatch) {
  const std::vector<std::string> lines = {"IF开始", "IF开始", "IF结束"};
  EXPECT_EQ(matching_end(lines, 0, "IF结束"), std::nullopt);
  EXPECT_EQ(matching_end(lines, 1, "IF结束"), 2);
}

}  // namespace
}  // namespace pairing

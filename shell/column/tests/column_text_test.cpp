#include "column_text.h"

#include <gtest/gtest.h>

namespace {

using column::ArrangeBlock;
using column::ListBlock;

TEST(ColumnStoredBlockType, OnlyExactDecimalTextsNameATable) {
  struct Case { const char* text; int number; };
  const Case cases[] = {{"1", 1}, {"35", 35}, {"100", 100}, {"13", 13},
                        {"0", 0}, {"36", 0}, {"99", 0}, {"05", 0}, {" 5", 0}, {"5 ", 0},
                        {"", 0}, {"1000", 0}, {"abc", 0}, {"-1", 0}};
  for (const Case& c : cases) {
    const blocks::BlockType* t = column::stored_block_type(c.text);
    EXPECT_EQ(t ? t->number : 0, c.number) << '"' << c.text << '"';
  }
}

TEST(ColumnListLabel, FollowsTheListsOwnExceptions) {
  struct Case { ListBlock block; const char* label; };
  const Case cases[] = {
      {{"1", "系统初始化", "0", ""}, "系统初始化"},
      {{"2", "自定义变量", "count", ""}, "自定义变量(count)"},
      {{"4", "", "0", ""}, "未定义"},
      {{"23", "延时X毫秒", "0", ""}, "延时X秒"},
      {{"13", "whatever", "0", ""}, "IF结构开始"},
      {{"100", "", "sec", "步进电机"}, "步进电机"},
      {{"100", "", "sec", ""}, ""},
      {{"77", "未知块", "0", ""}, "未知块"},
      {{"", "", "", ""}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(column::list_line_label(c.block), c.label) << c.block.no;
}

TEST(ColumnListLabel, LongVariableNameIsCutWithoutSplittingACharacter) {
  // "自定义变量(" is 11 bytes; a name of Chinese characters puts the 199-byte limit mid-character
  // when the rest is odd.
  std::string name;
  for (int i = 0; i < 120; ++i) name += "变";
  const std::string label = column::list_line_label({"2", "", name, ""});
  EXPECT_EQ(label.size(), 199u);
  const std::string cut = column::cut_gbk(std::string("a") + name, 10);
  EXPECT_EQ(cut, std::string("a") + "变变变变");
  EXPECT_EQ(column::cut_gbk("short", 199), "short");
}

TEST(ColumnExport, FrameAndCommentsBetweenStartAndEnd) {
  EXPECT_EQ(column::export_frame_text({}), "程序开始\n   |   \n程序结束");
  EXPECT_EQ(column::export_frame_text({"系统初始化", ""}),
            "程序开始\n   |   \n系统初始化\n   |   \n\n   |   \n程序结束");
  EXPECT_EQ(column::export_comments_text({"", "开灯"}),
            "程序开始\n   |   \n此控件无注释\n   |   \n开灯\n   |   \n程序结束");
}

TEST(ColumnExport, LargeProgramIsWrittenWhole) {
  std::vector<std::string> labels(6000, "IF结构开始");
  const std::string text = column::export_frame_text(labels);
  EXPECT_GT(text.size(), 100000u);
  EXPECT_EQ(text.substr(text.size() - 8), "程序结束");
}

std::vector<std::optional<int>> lefts(std::initializer_list<ArrangeBlock> blocks) {
  return column::arranged_lefts(blocks);
}

TEST(ColumnArrange, NestingSetsLeftEdges) {
  using V = std::vector<std::optional<int>>;
  // IF start, set IO, IF end
  EXPECT_EQ(lefts({{"13"}, {"11"}, {"14"}}), (V{250, 270, 250}));
  // FOR start, IF start, IF end, FOR end, delay
  EXPECT_EQ(lefts({{"21"}, {"13"}, {"14"}, {"22"}, {"23"}}), (V{250, 270, 270, 250, 250}));
  // an end first pushes everything after it left
  EXPECT_EQ(lefts({{"18"}, {"5"}}), (V{230, 230}));
  // library blocks by kind; kind 0 and unknown types stay where they are
  EXPECT_EQ(lefts({{"13"}, {"100", 0}, {"100", 2}, {"5"}, {"100", 3}, {"14"}}),
            (V{250, std::nullopt, 270, 290, 270, 250}));
  EXPECT_EQ(lefts({{"13"}, {"42"}, {""}, {"14"}}), (V{250, std::nullopt, std::nullopt, 250}));
}

}  // namespace

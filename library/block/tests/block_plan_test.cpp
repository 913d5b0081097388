#include <gtest/gtest.h>

#include "library/block/library_block.h"

namespace {
using namespace library_block;

library::BlockDescription call_form(bool returns, int arguments) {
  library::BlockDescription block;
  block.call_form = true;
  block.returns = returns;
  block.arguments = arguments;
  return block;
}

constexpr int ok_top = 440, width = 513, height = 489;

TEST(LibraryBlockPlan, PlainBlockShowsTheNoParameterTextAndIs510Wide) {
  const PanelPlan plan = plan_panel(library::BlockDescription{}, ok_top, width, height);
  EXPECT_TRUE(plan.no_parameters);
  EXPECT_TRUE(plan.fields.empty());
  EXPECT_EQ(plan.width, 510);
  EXPECT_EQ(plan.height, ok_top + 80);
  EXPECT_FALSE(plan.scroll_bar);
}

TEST(LibraryBlockPlan, FieldRowsAndPanelGrowth) {
  struct Case {
    bool returns;
    int arguments;
    std::vector<int> tops;
    int shift, width, height;
    bool scroll;
  } cases[] = {
      {true, 3, {30, 90, 150, 210}, 180, 510, 609, true},
      {false, 2, {30, 90}, 120, 510, ok_top + 120 + 80, false},
      {true, 0, {30}, 0, width, height, false},  // keeps the resource size
      {false, 1, {30}, 60, 510, ok_top + 60 + 80, false},
      {false, 0, {}, 0, width, height, false},
  };
  for (const Case& c : cases) {
    const PanelPlan plan = plan_panel(call_form(c.returns, c.arguments), ok_top, width, height);
    std::vector<int> tops;
    for (const Field& f : plan.fields) tops.push_back(f.top);
    EXPECT_EQ(tops, c.tops) << c.returns << c.arguments;
    EXPECT_EQ(plan.shift, c.shift) << c.returns << c.arguments;
    EXPECT_EQ(plan.width, c.width) << c.returns << c.arguments;
    EXPECT_EQ(plan.height, c.height) << c.returns << c.arguments;
    EXPECT_EQ(plan.scroll_bar, c.scroll) << c.returns << c.arguments;
    EXPECT_FALSE(plan.no_parameters);
  }
}

TEST(LibraryBlockPlan, LabelsAndEntries) {
  const PanelPlan plan = plan_panel(call_form(true, 2), ok_top, width, height);
  ASSERT_EQ(plan.fields.size(), 3u);
  EXPECT_EQ(plan.fields[0].label, "返回值");
  EXPECT_EQ(plan.fields[1].label, "参数值1");
  EXPECT_EQ(plan.fields[2].label, "参数值2");
  EXPECT_EQ(plan.fields[2].entry, 2);
}

TEST(LibraryBlockPlan, ArgumentCountsOutsideTheEditorsRangeAreBounded) {
  EXPECT_EQ(plan_panel(call_form(false, -4), ok_top, width, height).fields.size(), 0u);
  EXPECT_EQ(plan_panel(call_form(false, 100000), ok_top, width, height).fields.size(), 255u);
}

TEST(LibraryBlockPlan, OkWritesTheBuiltFieldsFromParameter3On) {
  const PanelPlan with_return = plan_panel(call_form(true, 3), ok_top, width, height);
  const blocks::BlockBuild build = ok_items(with_return, {"r", "a", "b", "c"}, "note", "x++;");
  ASSERT_TRUE(build.ok());
  const blocks::Items expected = {{"zelkor_parameter_3", "r"},
                                  {"zelkor_parameter_4", "a"},
                                  {"zelkor_parameter_5", "b"},
                                  {"zelkor_parameter_6", "c"},
                                  {"zelkor_user_explain_textbox", "note"},
                                  {"zelkor_user_input_programme_textbox", "x++;"}};
  EXPECT_EQ(build.items, expected);

  const PanelPlan no_return = plan_panel(call_form(false, 2), ok_top, width, height);
  const blocks::BlockBuild two = ok_items(no_return, {"", "a", "b"}, "", "");
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(two.items.front(), (blocks::Item{"zelkor_parameter_4", "a"}));
  EXPECT_EQ(blocks::find_item(two.items, "zelkor_parameter_3"), nullptr);

  const blocks::BlockBuild plain = ok_items(plan_panel({}, ok_top, width, height), {}, "c", "");
  EXPECT_EQ(plain.items.size(), 2u);
}

TEST(LibraryBlockPlan, OverLongTextsAreRefusedWithTheirCaption) {
  const PanelPlan plan = plan_panel(call_form(true, 1), ok_top, width, height);
  const std::string long_field(10000, 'a');
  const blocks::BlockBuild field = ok_items(plan, {"r", long_field}, "", "");
  EXPECT_FALSE(field.ok());
  EXPECT_NE(field.error.find("参数值1"), std::string::npos);
  EXPECT_TRUE(field.items.empty()) << "a refused OK writes nothing";
  EXPECT_TRUE(ok_items(plan, {"r", std::string(9999, 'a')}, "", "").ok());
  const blocks::BlockBuild comment = ok_items(plan, {"r", "a"}, std::string(50000, 'c'), "");
  EXPECT_FALSE(comment.ok());
  EXPECT_TRUE(comment.items.empty());
  const blocks::BlockBuild extra = ok_items(plan, {"r", "a"}, "", std::string(50000, 'x'));
  EXPECT_FALSE(extra.ok());
  EXPECT_TRUE(extra.items.empty());
  EXPECT_NE(extra.error.find("自写程序区"), std::string::npos);
}

TEST(LibraryBlockPlan, InsertionItems) {
  const blocks::Items items = insertion_items(57, "\\io\\leds.vlxlib", 3);
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items[2], (blocks::Item{"zelkor_control_ID", "57"}));
  EXPECT_EQ(items[4], (blocks::Item{"zelkor_parameter_1", "\\io\\leds.vlxlib"}));
  EXPECT_EQ(items[5], (blocks::Item{"zelkor_parameter_2", "3"}));
  EXPECT_EQ(blocks::find_item(items, "zelkor_ctrl_cn_name"), nullptr);
}

}  // namespace

// The parameter panel's browser goes to web pages only: a library file from anyone must not
// show the user's own files or run other schemes there.
TEST(LibraryBlockPlan, OnlyWebPagesAreShownInThePanelsBrowser) {
  struct Case {
    const char* address;
    bool shown;
  } cases[] = {
      {"http://example.org/led", true},
      {"https://example.org/a?b=1", true},
      {"HTTP://EXAMPLE.ORG/", true},
      {"", false},
      {"http://", false},
      {"file:///etc/passwd", false},
      {"/home/user/page.html", false},
      {"c:\\pages\\led.htm", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/", false},
      {" http://example.org/", false},
  };
  for (const Case& c : cases) EXPECT_EQ(shows_web_address(c.address), c.shown) << c.address;
}

// What the generate command shows after the back end, and the open-source sum it keeps.
#include <gtest/gtest.h>

#include <climits>

#include "codegen/result_display.h"

namespace {

codegen::Generation generation(long long sum, bool closed, const std::string& messages = "") {
  codegen::Generation g;
  g.ok = true;
  g.c_text = "void main(void){}\n";
  g.open_source_sum = sum;
  g.closed_source = closed;
  g.messages = messages;
  return g;
}

TEST(ResultDisplay, CTextHiddenByAnyClosedLibraryBlockMessagesShownOnAnyFailure) {
  const struct {
    const char* what;
    codegen::Generation g;
    bool back_end_failed;
    bool output_to_show;
    bool c_text, messages;
  } cases[] = {
      {"clean build", generation(0, false), false, false, true, false},
      {"failed build", generation(0, false), true, false, true, true},
      {"code left out", generation(0, false, "missing file\n"), false, false, true, true},
      {"closed block, build ok", generation(2, true), false, false, false, false},
      {"closed block, failed build", generation(1, true), true, false, false, true},
      {"flags adding up to zero", generation(0, true), false, false, false, false},
      {"external compiler ran", generation(0, false), false, true, true, true},
      {"external compiler ran, closed block", generation(1, true), false, true, false, true},
  };
  for (const auto& c : cases) {
    const codegen::ResultDisplay d = codegen::result_display(c.g, c.back_end_failed, c.output_to_show);
    EXPECT_EQ(d.show_c_text, c.c_text) << c.what;
    EXPECT_EQ(d.show_messages, c.messages) << c.what;
  }
}

TEST(ResultDisplay, OpenSourceSumIsNonZeroExactlyWhenSomeFlagIs) {
  EXPECT_EQ(codegen::open_source_sum_value(generation(0, false)), 0);
  EXPECT_EQ(codegen::open_source_sum_value(generation(5, true)), 5);
  EXPECT_EQ(codegen::open_source_sum_value(generation(-3, true)), -3);
  EXPECT_NE(codegen::open_source_sum_value(generation(0, true)), 0);
  EXPECT_EQ(codegen::open_source_sum_value(generation(1LL << 40, true)), INT_MAX);
  EXPECT_EQ(codegen::open_source_sum_value(generation(-(1LL << 40), true)), INT_MIN);
}

}  // namespace

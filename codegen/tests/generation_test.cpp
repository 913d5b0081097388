// The start of the areas, the system-initialisation choice, the join and the size limits.
#include <gtest/gtest.h>

#include "codegen_test_util.h"

namespace {

using cg_test::B;
using cg_test::c_text;
using cg_test::generate;
using cg_test::project;
using cg_test::settings;

TEST(Generation, NoBlocksWithStandardStartUp) {
  const auto g = generate(project({}, "0"), settings(cg_test::marker_templates()));
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.c_text, "<globals><functions>\n\n\n}\n");
}

TEST(Generation, NoBlocksWithOwnStartUp) {
  const auto g = generate(project({}, "1"), settings(cg_test::marker_templates()));
  EXPECT_EQ(g.c_text, "\n\n\n\n\n}\n");
}

TEST(Generation, StartUpChoiceThatIsMissingOrNotANumberCountsAsStandard) {
  for (std::optional<std::string> choice : {std::optional<std::string>(), std::optional<std::string>("x")}) {
    const auto g = generate(project({}, choice), settings(cg_test::marker_templates()));
    EXPECT_EQ(g.c_text, "<globals><functions>\n\n\n}\n");
  }
}

TEST(Generation, NoProjectOpenIsAnEmptyProjectWithStandardStartUp) {
  const cg_test::Store templates = settings(cg_test::marker_templates());
  const auto g = codegen::generate_c({nullptr, templates.get(), "/nonexistent"});
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.c_text, "<globals><functions>\n\n\n}\n");
}

TEST(Generation, JoinOrderGlobalsFunctionsHeadLocalsTimersBody) {
  const auto g = generate(project({{"2", {"int", "g", "1"}},
                                   {"28", {"T{", "2"}},
                                   {"29", {"}"}},
                                   {"1", {}},
                                   {"2", {"int", "l", "2"}},
                                   {"5", {"l=g"}}},
                                  "0"),
                          settings(cg_test::marker_templates()));
  EXPECT_EQ(g.c_text, "<globals>\nint g=1;\n<functions>\nT{\n\n}\n<main>\n\nint l=2;\n\ninit_timer1();\n\nl=g;\n\n\n}\n");
}

TEST(Generation, BlockCountDecidesWhichSectionsAreBlocks) {
  cg_test::Store p = project({{"1", {}}, {"5", {"a"}}});
  p.put("290", "zelkor_control_NO", "5");  // beyond the count: not a block
  p.put("290", "zelkor_parameter_1", "b");
  const auto g = generate(p, settings(cg_test::marker_templates()));
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n", "", "\na;\n"));
}

TEST(Generation, MissingParametersReadAsEmpty) {
  const auto g = generate(project({{"1", {}}, {"2", {}}}), settings(cg_test::marker_templates()));
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n\n =;\n", "", ""));
}

TEST(Generation, KeepsGbkTextByteForByte) {
  const std::string text = "P1=0x55;/*点亮*/";
  const auto g = generate(project({{"1", {}}, {"24", {text}}}), settings(cg_test::marker_templates()));
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n", "", "\n" + text + ";\n"));
}

// The C text holds at most 99,999 characters: with the own start-up, the empty program is
// 9 characters, and an I2C block adds its text and two line feeds.
TEST(Generation, CTextOfTheLimitIsKeptOneMoreIsRefused) {
  const std::size_t empty = c_text("\n", "\n", "", "\n", "", "").size();
  const std::string exact(codegen::area_limit - empty - 2, 'y');
  const auto at_limit = generate(project({{"32", {exact}}}), settings({}));
  ASSERT_TRUE(at_limit.ok) << at_limit.messages;
  EXPECT_EQ(at_limit.c_text.size(), codegen::area_limit);

  const auto over = generate(project({{"32", {exact + "y"}}}), settings({}));
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.c_text, "");
  EXPECT_NE(over.messages.find("99999"), std::string::npos) << over.messages;
}

// Eleven user code blocks of 9,003 characters fit the main body; the twelfth does not.
TEST(Generation, AreaOverflowIsRefusedNamingTheBlock) {
  std::vector<B> blocks{{"1", {}}};
  for (int i = 0; i < 12; ++i) blocks.push_back({"24", {std::string(9000, 'z')}});
  const auto g = generate(project(blocks), settings({}));
  EXPECT_FALSE(g.ok);
  EXPECT_EQ(g.c_text, "");
  EXPECT_NE(g.messages.find("第13个控件"), std::string::npos) << g.messages;
}

TEST(Generation, OverLongProjectValueIsRefusedNotCut) {
  // A value the dialogs never write, as a hand-edited file could hold it.
  for (const std::string& value : {std::string(100000, 'a'), std::string(99998, 'a') + "中"}) {
    cg_test::Store p = project({{"6", {"0"}}});
    p.put_unchecked("130", "zelkor_parameter_1", value);
    const auto g = generate(p, settings({}));
    EXPECT_FALSE(g.ok);
    EXPECT_NE(g.messages.find("zelkor_parameter_1"), std::string::npos);
    EXPECT_NE(g.messages.find("第1个控件"), std::string::npos);
  }
  cg_test::Store p = project({{"6", {"0"}}});
  p.put_unchecked("130", "zelkor_parameter_1", std::string(99997, 'a') + "中");
  EXPECT_TRUE(generate(p, settings({})).ok);
}

TEST(Generation, OverLongTypeTextIsRefused) {
  const auto g = generate(project({{std::string(99, '0') + "5", {"x"}}}), settings({}));
  EXPECT_FALSE(g.ok);
  EXPECT_NE(g.messages.find("zelkor_control_NO"), std::string::npos);
  EXPECT_TRUE(generate(project({{std::string(98, '0') + "5", {"x"}}}), settings({})).ok);
}

TEST(Generation, OverLongTemplateIsRefused) {
  cg_test::Store templates = settings({});
  templates.put_unchecked("3", "zelkor_control_name", std::string(100000, 't'));
  const auto g = generate(project({{"1", {}}, {"3", {}}}), templates);
  EXPECT_FALSE(g.ok);
  EXPECT_NE(g.messages.find("代码模板3"), std::string::npos) << g.messages;
  // Read only in the modes that emit: outside main the template is never read.
  EXPECT_TRUE(generate(project({{"3", {}}}), templates).ok);
}

// Nothing of one generation reaches the next: a project that ends inside an open interrupt
// routine, with declarations in every area, leaves the next project's text as a first run gives it.
TEST(Generation, RunsAfreshEachTime) {
  const cg_test::Store s = settings(cg_test::marker_templates());
  const cg_test::Store plain = project({{"1", {}}, {"3", {}}, {"23", {"10"}}});
  const std::string first = generate(plain, s).c_text;
  const cg_test::Store other = project({{"2", {"int", "left_over", "0"}},
                                        {"20", {"LOOP", "\nuchar code A[2]={97,98};\n", "for_1", "2", "ab"}},
                                        {"21", {"for(i=0;i<3;i++){", "i", "3"}},
                                        {"28", {"T", "1"}},
                                        {"1", {}}});
  const std::string other_text = generate(other, s).c_text;
  ASSERT_NE(other_text.find("left_over"), std::string::npos);
  const std::string again = generate(plain, s).c_text;
  EXPECT_EQ(again, first);
  for (const char* trace : {"left_over", "for_1", "A[2]"})
    EXPECT_EQ(again.find(trace), std::string::npos) << trace;
}

}  // namespace

// Sub-program files expanded in place: their rules, modes, nesting, and the files that cannot be.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "codegen_test_util.h"
#include "project_file.h"

namespace {

using cg_test::B;
using cg_test::c_text;
using cg_test::project;
using cg_test::settings;

class SubProgram : public ::testing::Test {
 protected:
  // Writes a sub-program file into the folder and gives its full path.
  std::string file(const std::string& name, const std::vector<B>& blocks) {
    const std::string path = dir_.path(name);
    project(blocks, std::nullopt).write(path);
    return path;
  }
  codegen::Generation generate(const std::vector<B>& blocks) {
    return cg_test::generate(project(blocks), settings(cg_test::marker_templates()), dir_.path());
  }
  cg_test::TempDir dir_;
};

TEST_F(SubProgram, BlocksGoWhereTheCallerIs) {
  const std::string sub = file("s.vlx", {{"2", {"int", "v", "0"}}, {"19", {"'S'"}}});
  const auto g = generate({{"1", {}}, {"35", {sub}}, {"5", {"x=1"}}});
  ASSERT_TRUE(g.ok) << g.messages;
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n\nint v=0;\n", "",
                             "\nES=0;\nSBUF='S';\nwhile(TI==0);\nTI=0;\nES=1;\n\n\n\nx=1;\n"));
  EXPECT_EQ(g.messages, "");
}

TEST_F(SubProgram, RulesThatDifferInsideAFile) {
  const std::string sub = file("s.vlx", {{"24", {"int f(void){return 1;}"}},
                                         {"1", {}},
                                         {"5", {"x=1"}},
                                         {"21", {"for(;;){", "i"}},
                                         {"24", {"y=2"}}});
  const auto g = generate({{"35", {sub}}});
  ASSERT_TRUE(g.ok) << g.messages;
  // User code outside main adds nothing; set value has no semicolon; the counter is an int.
  EXPECT_EQ(g.c_text, c_text("\n", "\n\n\n", "<main>", "\n\n int i=0;\n", "", "\nx=1\n\nfor(;;){\n\ny=2;\n"));
}

TEST_F(SubProgram, RoutineStartedInsideLeavesTheCallerInTheRoutine) {
  const std::string sub = file("isr.vlx", {{"26", {"void isr(void) interrupt 0\n{"}}});
  const auto g = generate({{"1", {}}, {"35", {sub}}, {"5", {"n++"}}, {"27", {"}"}}, {"5", {"m++"}}});
  ASSERT_TRUE(g.ok) << g.messages;
  // The two line feeds after the expansion follow the mode at the block: the main body.
  EXPECT_EQ(g.c_text, c_text("\n", "\n\nvoid isr(void) interrupt 0\n{\n\nn++;\n\n}\n", "<main>", "\n", "", "\n\n"));
}

TEST_F(SubProgram, SystemInitialisationInsideMovesTheCallerIntoMain) {
  const std::string sub = file("init.vlx", {{"1", {}}});
  const auto g = generate({{"35", {sub}}, {"5", {"x=1"}}});
  EXPECT_EQ(g.c_text, c_text("\n", "\n\n\n", "<main>", "\n", "", "\nx=1;\n"));
}

TEST_F(SubProgram, ModeChangesOfNestedFilesStayOneLevelUp) {
  const std::string inner = file("inner.vlx", {{"26", {"ISR{"}}});
  const std::string outer = file("outer.vlx", {{"35", {inner}}, {"5", {"in_isr"}}});
  const auto g = generate({{"1", {}}, {"35", {outer}}, {"5", {"in_main"}}});
  ASSERT_TRUE(g.ok) << g.messages;
  // inner's routine head moves outer into the routine, not the project; the line feeds after
  // each expansion go to the main body, where each block stood.
  EXPECT_EQ(g.c_text, c_text("\n", "\n\nISR{\n\nin_isr\n", "<main>", "\n", "", "\n\n\n\n\nin_main;\n"));
}

TEST_F(SubProgram, TimerFlagsReachTheJoinFromAnyDepth) {
  const std::string inner = file("inner.vlx", {{"28", {"T1{", "2"}}, {"29", {"}"}}});
  const std::string outer = file("outer.vlx", {{"35", {inner}}});
  const auto g = generate({{"1", {}}, {"35", {outer}}});
  EXPECT_NE(g.c_text.find("\ninit_timer1();\n"), std::string::npos);
}

TEST_F(SubProgram, SameFileTwiceIsExpandedTwice) {
  const std::string sub = file("s.vlx", {{"5", {"x++"}}});
  const auto g = generate({{"1", {}}, {"35", {sub}}, {"35", {sub}}});
  ASSERT_TRUE(g.ok) << g.messages;
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n", "", "\nx++\n\n\n\nx++\n\n\n"));
}

TEST_F(SubProgram, RelativePathStartsInTheProgramFolder) {
  std::filesystem::create_directory(dir_.path("subs"));
  file("subs/s.vlx", {{"5", {"x++"}}});
  const auto g = generate({{"1", {}}, {"35", {"subs\\s.vlx"}}});
  ASSERT_TRUE(g.ok) << g.messages;
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n", "", "\nx++\n\n\n"));
}

TEST_F(SubProgram, FileThatCallsItselfIsRefusedNamingIt) {
  const std::string self = dir_.path("self.vlx");
  file("self.vlx", {{"5", {"x"}}, {"35", {self}}});
  const auto g = generate({{"1", {}}, {"35", {self}}});
  EXPECT_FALSE(g.ok);
  EXPECT_EQ(g.c_text, "");
  EXPECT_NE(g.messages.find(self + "直接或间接地调用了它自己"), std::string::npos) << g.messages;
}

TEST_F(SubProgram, CycleThroughOtherFilesIsRefusedNamingTheFileMetAgain) {
  const std::string a = dir_.path("a.vlx"), b = dir_.path("b.vlx"), c = dir_.path("c.vlx");
  file("a.vlx", {{"35", {b}}});
  file("b.vlx", {{"35", {c}}});
  file("c.vlx", {{"35", {a}}});
  const auto g = generate({{"35", {a}}});
  EXPECT_FALSE(g.ok);
  EXPECT_NE(g.messages.find(a), std::string::npos) << g.messages;
}

TEST_F(SubProgram, CycleThroughALinkIsStillACycle) {
  const std::string real = dir_.path("real.vlx"), link = dir_.path("link.vlx");
  file("real.vlx", {{"35", {link}}});
  std::filesystem::create_symlink(real, link);
  EXPECT_FALSE(generate({{"35", {real}}}).ok);
}

TEST_F(SubProgram, MissingFileIsReportedAndGenerationGoesOn) {
  const std::string missing = dir_.path("missing.vlx");
  const auto g = generate({{"1", {}}, {"35", {missing}}, {"35", {""}}, {"5", {"x"}}});
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n", "", "\n\n\n\n\nx;\n"));
  EXPECT_NE(g.messages.find("找不到子程序文件：" + missing + "（第2个控件"), std::string::npos) << g.messages;
  EXPECT_NE(g.messages.find("找不到子程序文件：（第3个控件"), std::string::npos) << g.messages;
}

TEST_F(SubProgram, FolderIsReportedAsMissing) {
  const auto g = generate({{"35", {dir_.path()}}});
  ASSERT_TRUE(g.ok);
  EXPECT_NE(g.messages.find("找不到子程序文件"), std::string::npos);
}

TEST_F(SubProgram, RelativePathLeavingTheProgramFolderIsNotRead) {
  const auto g = generate({{"35", {"..\\..\\etc\\passwd"}}});
  ASSERT_TRUE(g.ok);
  EXPECT_NE(g.messages.find("../../etc/passwd超出了程序目录"), std::string::npos) << g.messages;
}

TEST_F(SubProgram, ValuesOverTheSubProgramLimitAreRefusedNotCut) {
  const std::string fits = file("fits.vlx", {{"5", {std::string(9999, 'a')}}});
  EXPECT_TRUE(generate({{"1", {}}, {"35", {fits}}}).ok);
  const std::string over = file("over.vlx", {{"5", {std::string(10000, 'a')}}});
  const auto g = generate({{"1", {}}, {"35", {over}}});
  EXPECT_FALSE(g.ok);
  EXPECT_NE(g.messages.find("子程序文件" + over + "中的第1个控件的zelkor_parameter_1超过9999个字符"),
            std::string::npos)
      << g.messages;
}

// A file larger than any file of the format is damaged: refused before it is read (a sparse file;
// read, it took hours, and the child's alarm stops that).
TEST_F(SubProgram, FileLargerThanTheFormatHoldsIsReportedAsUnreadableWithoutReadingIt) {
  const std::string path = dir_.path("huge.vlx");
  std::ofstream(path).close();
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(zelkor_largest_file_size) + 1);
  const auto refused = [&] {
    const auto g = generate({{"1", {}}, {"35", {path}}, {"5", {"x"}}});
    return g.ok && g.messages.find("无法读取子程序文件：" + path + "（第2个控件") != std::string::npos;
  };
  EXPECT_EXIT((alarm(20), std::_Exit(refused() ? 0 : 1)), ::testing::ExitedWithCode(0), "");
}

// A count that the file's blocks cannot hold marks it damaged: it is not walked at all.
TEST_F(SubProgram, CountOutOfRangeIsReportedAsUnreadableNamingTheFile) {
  for (const std::string count : {"2147483647", "-1", "100000"}) {
    SCOPED_TRACE(count);
    cg_test::Store sub = project({{"5", {"inside"}}}, std::nullopt);
    sub.put("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", count);
    const std::string path = dir_.path("count.vlx");
    sub.write(path);
    const auto g = generate({{"1", {}}, {"35", {path}}, {"5", {"x"}}});
    ASSERT_TRUE(g.ok) << g.messages;
    EXPECT_EQ(g.c_text.find("inside"), std::string::npos);
    EXPECT_NE(g.c_text.find("x;"), std::string::npos);
    EXPECT_NE(g.messages.find("无法读取子程序文件：" + path + "（第2个控件"), std::string::npos) << g.messages;
  }
}

TEST_F(SubProgram, CountAtTheLimitIsWalked) {
  cg_test::Store sub = project({{"5", {"inside"}}}, std::nullopt);
  sub.put("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", "99999");
  const std::string path = dir_.path("full.vlx");
  sub.write(path);
  const auto g = generate({{"1", {}}, {"35", {path}}});
  ASSERT_TRUE(g.ok) << g.messages;
  EXPECT_NE(g.c_text.find("inside"), std::string::npos);
}

// Each expansion walks the whole file again: a file called many times is bounded by the blocks
// all expansions walk together, not only by each file's own count.
TEST_F(SubProgram, RepeatedExpansionsOfLargeFilesAreRefusedBeyondTheWalkLimit) {
  cg_test::Store sub = project({}, std::nullopt);
  sub.put("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", "99999");
  const std::string path = dir_.path("wide.vlx");
  sub.write(path);
  const std::size_t calls = codegen::walked_block_limit / 99999;
  EXPECT_TRUE(generate(std::vector<B>(calls - 1, B{"35", {path}})).ok);
  const auto g = generate(std::vector<B>(calls, B{"35", {path}}));
  EXPECT_FALSE(g.ok);
  EXPECT_NE(g.messages.find("子程序文件展开后的控件超过" + std::to_string(codegen::walked_block_limit) + "个"),
            std::string::npos)
      << g.messages;
}

// Each open file holds stack: a chain of many small files, each opening the next, must end
// with a message, not with the program.
TEST_F(SubProgram, FilesNestedDeeperThanTheLimitAreRefusedNamingTheBlockThatOpensOneTooMany) {
  const auto chain = [&](std::size_t files) {
    for (std::size_t i = files; i >= 1; --i)
      file("n" + std::to_string(i) + ".vlx", i == files ? std::vector<B>{{"5", {"deepest"}}}
                                                          : std::vector<B>{{"35", {dir_.path("n" + std::to_string(i + 1) + ".vlx")}}});
    return generate({{"1", {}}, {"35", {dir_.path("n1.vlx")}}});
  };
  const auto at_limit = chain(codegen::sub_program_depth_limit);
  ASSERT_TRUE(at_limit.ok) << at_limit.messages;
  EXPECT_NE(at_limit.c_text.find("deepest"), std::string::npos);
  const auto over = chain(codegen::sub_program_depth_limit + 1);
  EXPECT_FALSE(over.ok);
  EXPECT_EQ(over.c_text, "");
  const std::string opener = dir_.path("n" + std::to_string(codegen::sub_program_depth_limit) + ".vlx");
  EXPECT_NE(over.messages.find("子程序文件嵌套超过" + std::to_string(codegen::sub_program_depth_limit) +
                               "层（在子程序文件" + opener + "中的第1个控件处）"),
            std::string::npos)
      << over.messages;
}

TEST_F(SubProgram, MessagesOfNestedFilesNameTheFileTheyStandIn) {
  const std::string inner_missing = dir_.path("gone.vlx");
  const std::string outer = file("outer.vlx", {{"5", {"a"}}, {"35", {inner_missing}}});
  const auto g = generate({{"35", {outer}}});
  EXPECT_NE(g.messages.find("（子程序文件" + outer + "中的第2个控件"), std::string::npos) << g.messages;
}

}  // namespace

// Blocks that stand where they add nothing (before the system block, after a routine's end) keep
// generation as it was and are told, one warning line per run of them, naming their places.
TEST_F(SubProgram, BlocksThatAddNothingWhereTheyStandAreToldOnePerRun) {
  const std::string sub = file("tail.vlx", {{"5", {"a=1"}}, {"5", {"b=1"}}});
  const struct {
    const char* what;
    std::vector<B> blocks;
    std::string messages;
  } cases[] = {
      {"before the system block", {{"5", {"x=1"}}, {"19", {"1"}}, {"1", {}}, {"5", {"y=1"}}},
       "警告：第1个控件至第2个控件不在主程序或中断函数之中，没有产生代码！\n"},
      {"two runs after routine ends",
       {{"1", {}}, {"26", {"I{"}}, {"27", {"}"}}, {"5", {"x=1"}}, {"23", {"5"}}, {"26", {"J{"}}, {"5", {"y=1"}},
        {"27", {"}"}}, {"19", {"1"}}},
       "警告：第4个控件至第5个控件不在主程序或中断函数之中，没有产生代码！\n"
       "警告：第9个控件不在主程序或中断函数之中，没有产生代码！\n"},
      {"inside a sub-program file outside main", {{"35", {sub}}, {"1", {}}},
       "警告：子程序文件" + sub + "中的第1个控件至第2个控件不在主程序或中断函数之中，没有产生代码！\n"},
      {"a file expanded in main adds its code", {{"1", {}}, {"35", {sub}}}, ""},
      {"blocks that add code everywhere", {{"2", {"int", "v", "0"}}, {"32", {"S"}}, {"24", {"int f;"}}, {"1", {}}}, ""},
  };
  for (const auto& c : cases) {
    const auto g = generate(c.blocks);
    ASSERT_TRUE(g.ok) << c.what << g.messages;
    EXPECT_EQ(g.messages, c.messages) << c.what;
  }
}

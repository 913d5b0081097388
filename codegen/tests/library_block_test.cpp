// Library blocks: code or call form, the kinds that move the mode, the open-source flag, and
// references that lead nowhere.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "codegen/messages.h"
#include "codegen_test_util.h"
#include "project_file.h"

namespace {

using cg_test::B;
using cg_test::c_text;
using cg_test::project;
using cg_test::settings;
using Items = std::vector<std::pair<std::string, std::string>>;

Items code_block(const std::string& code, const std::string& kind = "0", const std::string& flag = "0") {
  return {{"zelkor_ctrl_resource_code", code}, {"zelkor_ctrl_popup_conf_panel", "0"},
          {"zelkor_ctrl_func_return_value", "0"}, {"zelkor_ctrl_func_param_numbers", "0"},
          {"zelkor_ctrl_func_name", "0"}, {"zelkor_ctrl_type", kind}, {"zelkor_OpenSourceFlag", flag}};
}

Items call_block(const std::string& name, const std::string& count, const std::string& returns) {
  return {{"zelkor_ctrl_resource_code", "0"}, {"zelkor_ctrl_popup_conf_panel", "1"},
          {"zelkor_ctrl_func_return_value", returns}, {"zelkor_ctrl_func_param_numbers", count},
          {"zelkor_ctrl_func_name", name}};
}

// A library block of the program referring to section `number` of \lib.vlxlib.
B lib(const std::string& number, std::vector<std::string> p_from_3 = {}, const std::string& user_text = "") {
  std::vector<std::string> p{"\\lib.vlxlib", number};
  p.insert(p.end(), p_from_3.begin(), p_from_3.end());
  return {"100", p, {{"zelkor_user_input_programme_textbox", user_text}}};
}

class LibraryBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_.path("userlib"));
    cg_test::library({{"0", {{"zelkor_ctrl_nums", "9"}}},
                      {"1", code_block("P2=0x5A;")},
                      {"2", code_block("MAIN", "1")},
                      {"3", code_block("ISR", "2")},
                      {"4", code_block("END", "3")},
                      {"5", code_block("GLOBAL", "4")},
                      {"6", code_block("int top;", "5")},
                      {"7", code_block("ODD", "9")},
                      {"8", call_block("f", "2", "1")},
                      {"9", call_block("g", "0", "0")},
                      {"10", code_block("CLOSED", "0", "1")},
                      {"11", code_block("MINUS", "0", "-1")},
                      {"12", call_block("h", "256", "0")}})
        .write(dir_.path("userlib/lib.vlxlib"));
  }
  codegen::Generation generate(const std::vector<B>& blocks) {
    return cg_test::generate(project(blocks), settings(cg_test::marker_templates()), dir_.path());
  }
  cg_test::TempDir dir_;
};

struct KindCase {
  const char* what;
  std::vector<B> blocks;
  std::string functions, globals = "\n", body;
  std::string messages = {};
};

TEST_F(LibraryBlock, KindsMoveTheModeAndChooseTheArea) {
  const B main{"1", {}};
  const B after{"5", {"after"}};
  const std::vector<KindCase> cases{
      {"plain code in main", {main, lib("1"), after}, "\n", "\n", "\nP2=0x5A;\n\nafter;\n"},
      {"plain code outside main: functions", {lib("1"), after}, "\n\nP2=0x5A;\n", "\n", "",
       codegen::messages::blocks_without_code(1, 1, "")},
      {"kind 1 before the system block moves into main", {lib("2"), after}, "\n", "\n", "\nMAIN\n\nafter;\n"},
      {"kind 2 starts a routine", {main, lib("3"), after}, "\n\nISR\n\nafter;\n"},
      {"kind 3 ends it", {main, lib("3"), lib("4"), after}, "\n\nISR\n\nEND\n", "\n", "",
       codegen::messages::blocks_without_code(3, 3, "")},
      {"kind 4 leaves main", {main, lib("5"), after}, "\n\nGLOBAL\n", "\n", "", codegen::messages::blocks_without_code(2, 2, "")},
      {"kind 5 writes a global and keeps the mode", {main, lib("6"), after}, "\n", "\n\nint top;\n", "\nafter;\n"},
      {"another kind counts as outside main", {main, lib("7"), after}, "\n\nODD\n", "\n", "",
       codegen::messages::blocks_without_code(2, 2, "")},
      {"user text follows the code", {main, lib("1", {}, "P3=1;")}, "\n", "\n", "\nP2=0x5A;\nP3=1;\n"},
      {"a call outside main adds nothing and is told", {lib("9")}, "\n", "\n", "",
       codegen::messages::blocks_without_code(0, 0, "")},
  };
  for (const KindCase& c : cases) {
    const auto g = generate(c.blocks);
    ASSERT_TRUE(g.ok) << c.what << g.messages;
    const std::string head = c.blocks.front().type == "1" ? "<main>" : "";
    EXPECT_EQ(g.c_text, c_text(c.globals, c.functions, head, "\n", "", c.body)) << c.what;
    EXPECT_EQ(g.messages, c.messages) << c.what;
  }
}

TEST_F(LibraryBlock, CallFormTakesReturnVariableAndArgumentsFromTheBlock) {
  const auto g = generate({{"1", {}}, lib("8", {"x", "a", "b"}), lib("9", {"unused"}, "/*done*/")});
  ASSERT_TRUE(g.ok) << g.messages;
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n", "", "\nx=f(a,b);\n\ng();\n/*done*/\n"));
}

TEST_F(LibraryBlock, CallFormOutsideMainAddsNothingButItsFlag) {
  cg_test::library({{"1", [] {
                       auto items = call_block("f", "0", "0");
                       items.push_back({"zelkor_OpenSourceFlag", "1"});
                       return items;
                     }()}})
      .write(dir_.path("userlib/closed.vlxlib"));
  const auto g = generate({{"100", {"\\closed.vlxlib", "1"}}});
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "", "\n", "", ""));
  EXPECT_EQ(g.open_source_sum, 1);
  EXPECT_FALSE(g.c_text_may_be_shown());
}

TEST_F(LibraryBlock, OpenSourceFlagsAddUpAndAnyNonZeroHidesTheText) {
  const auto open = generate({{"1", {}}, lib("1")});
  EXPECT_EQ(open.open_source_sum, 0);
  EXPECT_TRUE(open.c_text_may_be_shown());

  const auto closed = generate({{"1", {}}, lib("10"), lib("10")});
  EXPECT_EQ(closed.open_source_sum, 2);
  EXPECT_FALSE(closed.c_text_may_be_shown());

  // +1 and -1 add up to 0, but both blocks are closed.
  const auto cancelling = generate({{"1", {}}, lib("10"), lib("11")});
  EXPECT_EQ(cancelling.open_source_sum, 0);
  EXPECT_TRUE(cancelling.closed_source);
  EXPECT_FALSE(cancelling.c_text_may_be_shown());
}

TEST_F(LibraryBlock, FlagOfABlockInASubProgramFileCounts) {
  const std::string sub = dir_.path("sub.vlx");
  project({lib("10")}, std::nullopt).write(sub);
  const auto g = generate({{"1", {}}, {"35", {sub}}});
  EXPECT_FALSE(g.c_text_may_be_shown());
}

TEST_F(LibraryBlock, InASubProgramFileItsItemsComeFromThatFileAndItsKindStaysInside) {
  const std::string sub = dir_.path("sub.vlx");
  project({lib("8", {"r", "p"}), lib("3")}, std::nullopt).write(sub);
  const auto g = generate({{"1", {}}, {"35", {sub}}, {"5", {"after"}}});
  ASSERT_TRUE(g.ok) << g.messages;
  EXPECT_EQ(g.c_text, c_text("\n", "\n\nISR\n", "<main>", "\n", "", "\nr=f(p,);\n\n\n\nafter;\n"));
}

TEST_F(LibraryBlock, ReferenceLeavingTheUserlibFolderIsNotRead) {
  cg_test::library({{"1", code_block("SECRET", "0", "0")}}).write(dir_.path("outside.vlxlib"));
  for (const std::string reference : {"\\..\\outside.vlxlib", "..\\outside.vlxlib", "\\", ""}) {
    const auto g = generate({{"1", {}}, {"100", {reference, "1"}}});
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.c_text.find("SECRET"), std::string::npos) << reference;
    EXPECT_NE(g.messages.find("超出了userlib目录"), std::string::npos) << reference << g.messages;
  }
}

TEST_F(LibraryBlock, SubFolderOfUserlibIsInside) {
  std::filesystem::create_directory(dir_.path("userlib/io"));
  cg_test::library({{"1", code_block("IO")}}).write(dir_.path("userlib/io/io.vlxlib"));
  const auto g = generate({{"1", {}}, {"100", {"\\io\\..\\io\\io.vlxlib", "1"}}});
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n", "", "\nIO\n"));
}

TEST_F(LibraryBlock, MissingFileOrBlockIsReportedAndAddsNothing) {
  const auto g = generate({{"1", {}}, {"100", {"\\gone.vlxlib", "1"}}, lib("99"), {"5", {"x"}}});
  ASSERT_TRUE(g.ok);
  EXPECT_EQ(g.c_text, c_text("\n", "\n", "<main>", "\n", "", "\nx;\n"));
  EXPECT_NE(g.messages.find("找不到用户库文件：" + dir_.path() + "/userlib/gone.vlxlib（第2个控件"),
            std::string::npos)
      << g.messages;
  EXPECT_NE(g.messages.find("用户库文件/lib.vlxlib中没有第99号控件（第3个控件"), std::string::npos) << g.messages;
}

// A library larger than any file of the format is damaged: refused before it is read (a sparse
// file; read, it took hours, and the child's alarm stops that).
TEST_F(LibraryBlock, FileLargerThanTheFormatHoldsIsReportedAsUnreadableWithoutReadingIt) {
  const std::string path = dir_.path("userlib/huge.vlxlib");
  std::ofstream(path).close();
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(zelkor_largest_file_size) + 1);
  const auto refused = [&] {
    const auto g = generate({{"1", {}}, {"100", {"\\huge.vlxlib", "1"}}, {"5", {"x"}}});
    return g.ok && g.messages.find("无法读取用户库文件：" + path + "（第2个控件") != std::string::npos;
  };
  EXPECT_EXIT((alarm(20), std::_Exit(refused() ? 0 : 1)), ::testing::ExitedWithCode(0), "");
}

TEST_F(LibraryBlock, ArgumentCountOutsideTheFormatIsRefused) {
  const auto g = generate({{"1", {}}, lib("12")});
  EXPECT_FALSE(g.ok);
  EXPECT_NE(g.messages.find("参数个数256不在0到255之间"), std::string::npos) << g.messages;
}

TEST_F(LibraryBlock, OverLongLibraryItemIsRefused) {
  cg_test::library({{"1", code_block("X", "0", "1234567890")}}).write(dir_.path("userlib/long.vlxlib"));
  const auto g = generate({{"1", {}}, {"100", {"\\long.vlxlib", "1"}}});
  EXPECT_FALSE(g.ok);
  EXPECT_NE(g.messages.find("zelkor_OpenSourceFlag超过9个字符"), std::string::npos) << g.messages;
}

// Ends the process: 0 when the program holds the block's code once per block.
[[noreturn]] void generate_and_exit(const std::function<codegen::Generation()>& generate, std::size_t blocks) {
  const codegen::Generation g = generate();
  std::size_t found = 0;
  for (std::size_t at = g.c_text.find("X=1;"); at != std::string::npos; at = g.c_text.find("X=1;", at + 1)) ++found;
  _exit(g.ok && found == blocks ? 0 : 1);
}

// A library file is read once however many blocks name it. Read again for each block, an 8.7 MB
// library took 46 ms per block: a thousand blocks ran into the child's alarm, 99,999 an hour.
TEST_F(LibraryBlock, ALargeLibraryNamedByManyBlocksIsReadOnce) {
  std::map<std::string, Items> sections{{"1", code_block("X=1;")}};
  for (int i = 2; i < 20000; ++i) sections[std::to_string(i)] = code_block(std::string(150, 'a'));
  cg_test::library(sections).write(dir_.path("userlib/lib.vlxlib"));
  const std::size_t count = 1000;
  std::vector<B> blocks{{"1", {}}};
  blocks.insert(blocks.end(), count, lib("1"));
  EXPECT_EXIT((alarm(20), generate_and_exit([&] { return generate(blocks); }, count)), ::testing::ExitedWithCode(0),
              "");
}

}  // namespace

// The compiler settings as generation reads them, the compiler check and the message text.
#include <gtest/gtest.h>

#include "codegen/back_end_call.h"
#include "codegen_test_util.h"
#include "fs_name.h"

#include <cstdio>

namespace {

cg_test::Store keil(const std::string& path, const std::string& type, const std::string& main_file = "main.c") {
  cg_test::Store s;
  s.put("keil", "keil_directory", path);
  s.put("keil", "zelkor_compiler_type", type);
  s.put("keil", "zelkor_mainfile_name", main_file);
  return s;
}

TEST(CompilerSettings, ReadFromSectionKeil) {
  const auto s = codegen::read_compiler_settings(keil("/usr/bin/sdcc", "1", "m.c").get());
  EXPECT_EQ(s.compiler_path, "/usr/bin/sdcc");
  EXPECT_EQ(s.main_file, "m.c");
  EXPECT_EQ(s.type, 1);
}

TEST(CompilerSettings, MissingOrNonDecimalTypeIsTheKeilBackEnd) {
  EXPECT_EQ(codegen::read_compiler_settings(keil("x", "abc").get()).type, 0);
  cg_test::Store empty;
  EXPECT_EQ(codegen::read_compiler_settings(empty.get()).type, 0);
}

TEST(CompilerCheck, KeilBackEndNeedsAnExistingCompilerOfAtMost199Characters) {
  cg_test::TempDir dir;
  EXPECT_EQ(codegen::compiler_check_message({"/usr/bin/sdcc", "", 0}), "");
  EXPECT_EQ(codegen::compiler_check_message({dir.path("c51.exe"), "", 0}), codegen::keil_missing_message);
  EXPECT_EQ(codegen::compiler_check_message({"", "", 0}), codegen::keil_missing_message);
  EXPECT_EQ(codegen::compiler_check_message({"/usr/bin/" + std::string(200, 'a'), "", 0}),
            codegen::keil_missing_message);
  // A compiler in a Chinese folder (the path is GBK, the name on disk UTF-8) is found.
  ASSERT_EQ(fsname::mkdir(dir.path("编译器")), 0);
  std::FILE* compiler = fsname::fopen(dir.path("编译器/sdcc"), "wb");
  ASSERT_NE(compiler, nullptr);
  std::fclose(compiler);
  EXPECT_EQ(codegen::compiler_check_message({dir.path("编译器/sdcc"), "", 0}), "");
  EXPECT_EQ(codegen::compiler_check_message({dir.path("编译器/c51"), "", 0}), codegen::keil_missing_message);
  // Other back ends are not checked.
  EXPECT_EQ(codegen::compiler_check_message({"", "", 1}), "");
  EXPECT_EQ(codegen::compiler_check_message({"", "", 2}), "");
}

TEST(BackEndCall, OtherTypesRunNoBackEnd) {
  cg_test::TempDir dir;
  EXPECT_EQ(codegen::run_back_end({"/usr/bin/sdcc", "", 2}, "void main(void){}\n", dir.path("p.hex")), "");
  EXPECT_FALSE(std::filesystem::exists(dir.path("p.hex")));
}

TEST(MessageText, GenerationLinesComeFirstAndTheWholeStaysWithinTheBuffer) {
  EXPECT_EQ(codegen::message_text("a\n", "b"), "a\nb");
  const std::string long_report = std::string(9998, 'x') + "中";
  const std::string text = codegen::message_text("", long_report);
  EXPECT_EQ(text, std::string(9998, 'x'));  // the double-byte character does not fit whole
}

}  // namespace

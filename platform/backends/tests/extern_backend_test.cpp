#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "backends.h"
#include "fs_name.h"
#include "test_support.h"

namespace {

using namespace brivale::testing;

struct Outcome {
  int result;
  std::string message;
};

Outcome run(const std::string& compiler, const std::string& main_file, const std::string& text) {
  std::vector<char> msg(10000, '\0');
  int status = 5;
  int r = Zelkor_extern_compiler(compiler.c_str(), main_file.c_str(), &status, text.c_str(),
                                 msg.data(), static_cast<int>(msg.size()));
  EXPECT_EQ(status, r);
  return {r, msg.data()};
}

// A stand-in compiler: reports its folder, its argument and the first line of the file.
const char* kFakeCompiler =
    "#!/bin/sh\n"
    "echo \"cwd=$(pwd) arg=$1\"\n"
    "head -n 1 \"$1\"\n"
    "echo warning on stderr >&2\n";

TEST(ExternBackend, WritesMainFileBesideTheCompilerAndCapturesItsOutput) {
  TempFolder dir;
  const std::string compiler = dir.file("cc.sh");
  write_file(compiler, kFakeCompiler, true);
  Outcome o = run(compiler, "main.c", "/* first line 中文 */\nvoid main(void){}\n");
  EXPECT_EQ(o.result, 0) << o.message;
  EXPECT_EQ(read_file(dir.file("main.c")), "/* first line 中文 */\nvoid main(void){}\n");
  EXPECT_NE(o.message.find("cwd=" + dir.path() + " arg=main.c"), std::string::npos) << o.message;
  EXPECT_NE(o.message.find("/* first line 中文 */"), std::string::npos);
  EXPECT_NE(o.message.find("warning on stderr"), std::string::npos);
}

TEST(ExternBackend, MainFileNameThatLeavesTheFolderIsRefused) {
  TempFolder dir;
  const std::string compiler = dir.file("cc.sh");
  write_file(compiler, kFakeCompiler, true);
  for (const char* bad : {"../main.c", "sub/main.c", "/tmp/main.c", "..", "", "a\\b.c", "x..c"}) {
    Outcome o = run(compiler, bad, "int x;\n");
    EXPECT_EQ(o.result, -1) << bad;
    EXPECT_NE(o.message.find("主程序文件名"), std::string::npos) << o.message;
  }
  EXPECT_FALSE(file_exists(dir.path() + "/../main.c"));
}

TEST(ExternBackend, CompilerFailureAndTimeoutAreReported) {
  TempFolder dir;
  const std::string failing = dir.file("fail.sh");
  write_file(failing, "#!/bin/sh\necho bad input\nexit 3\n", true);
  Outcome o = run(failing, "main.c", "x");
  EXPECT_EQ(o.result, -1);
  EXPECT_NE(o.message.find("返回3"), std::string::npos) << o.message;
  EXPECT_NE(o.message.find("bad input"), std::string::npos);

  const std::string crashing = dir.file("crash.sh");
  write_file(crashing, "#!/bin/sh\nkill -SEGV $$\n", true);
  o = run(crashing, "main.c", "x");
  EXPECT_EQ(o.result, -1);
  EXPECT_NE(o.message.find("异常终止，信号11（段错误）"), std::string::npos) << o.message;

  const std::string slow = dir.file("slow.sh");
  write_file(slow, "#!/bin/sh\nsleep 30\n", true);
  brivale::backends::set_time_limit_ms(300);
  long long start = monotonic_ms();
  o = run(slow, "main.c", "x");
  long long took = monotonic_ms() - start;
  brivale::backends::set_time_limit_ms(60000);
  EXPECT_EQ(o.result, -1);
  EXPECT_LT(took, 5000);
  EXPECT_NE(o.message.find("已被停止"), std::string::npos) << o.message;
}

// Narrow literals are GBK, as the program holds paths; on disk the names are UTF-8.
TEST(ExternBackend, CompilerAndMainFileInAChineseFolder) {
  TempFolder dir;  // ASCII: the same in both forms
  const std::string folder = dir.path() + "/扩展编译器";
  ASSERT_EQ(fsname::mkdir(folder), 0);
  write_file((std::filesystem::path(dir.path()) / std::filesystem::path(u8"扩展编译器/编译.sh")).string(),
             kFakeCompiler, true);
  Outcome o = run(folder + "/编译.sh", "主程序.c", "/* 中文 */\n");
  EXPECT_EQ(o.result, 0) << o.message;
  EXPECT_EQ(read_file((std::filesystem::path(dir.path()) / std::filesystem::path(u8"扩展编译器/主程序.c")).string()),
            "/* 中文 */\n");
  // The compiler's output (UTF-8, like the names it prints) reads in GBK in the message.
  EXPECT_NE(o.message.find("cwd=" + folder + " arg=主程序.c"), std::string::npos) << o.message;
  EXPECT_NE(o.message.find("主程序文件：" + folder + "/主程序.c"), std::string::npos) << o.message;
}

TEST(ExternBackend, MissingCompilerIsReported) {
  TempFolder dir;
  Outcome o = run(dir.file("none.sh"), "main.c", "x");
  EXPECT_EQ(o.result, -1);
  EXPECT_NE(o.message.find("没有找到扩展编译器"), std::string::npos) << o.message;
  EXPECT_FALSE(file_exists(dir.file("main.c")));
  o = run("", "main.c", "x");
  EXPECT_EQ(o.result, -1);
}

}  // namespace

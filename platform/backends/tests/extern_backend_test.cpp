#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include <sys/resource.h>
#include <unistd.h>

#include "backends.h"
#include "child_process.h"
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

// Only the head and tail of a long output are kept, cut between lines, with a line saying how
// much was left out; an output that fits comes back whole.
TEST(OutputKeeper, KeepsTheHeadAndTailOfALongOutput) {
  using brivale::proc::kOutputHead;
  using brivale::proc::kOutputTail;
  const std::string line = "main.c:3: warning 85: unreferenced local variable\n";
  for (long long size : {0LL, 1LL, kOutputHead, kOutputHead + kOutputTail, kOutputHead + kOutputTail + 1,
                         3 * kOutputTail, 10LL << 20}) {
    SCOPED_TRACE(size);
    std::string output;
    while (static_cast<long long>(output.size()) < size) output += line;
    output.resize(static_cast<size_t>(size));
    brivale::proc::OutputKeeper keeper;
    // In pieces of many sizes, as a pipe gives them.
    for (size_t at = 0, piece = 1; at < output.size(); at += piece, piece = piece * 3 % 70001)
      keeper.add(output.data() + at, std::min(piece, output.size() - at));
    EXPECT_EQ(keeper.total(), static_cast<long long>(output.size()));
    const std::string kept = keeper.text();
    if (output.size() <= static_cast<size_t>(kOutputHead + kOutputTail)) {
      EXPECT_EQ(kept, output);
      continue;
    }
    const std::string before = "……（输出太长，中间的", after = "字节没有显示）……\n";
    const size_t note = kept.find(before);
    ASSERT_NE(note, std::string::npos);
    const size_t end = kept.find(after, note);
    ASSERT_NE(end, std::string::npos);
    const std::string head = kept.substr(0, note), tail = kept.substr(end + after.size());
    EXPECT_LE(head.size(), static_cast<size_t>(kOutputHead));
    EXPECT_LE(tail.size(), static_cast<size_t>(kOutputTail));
    EXPECT_EQ(output.compare(0, head.size(), head), 0);
    EXPECT_EQ(output.compare(output.size() - tail.size(), tail.size(), tail), 0);
    EXPECT_EQ(head.back(), '\n');
    EXPECT_EQ(output[output.size() - tail.size() - 1], '\n') << "the tail starts at a line";
    EXPECT_EQ(std::stoll(kept.substr(note + before.size(), end - note - before.size())),
              static_cast<long long>(output.size() - head.size() - tail.size()));
  }
}

// Every line reaches the observer as the output is read, whatever pieces the pipe gives, the last
// one at the end even without its '\n'; a long line only by its first kLineSeen bytes.
TEST(OutputKeeper, ShowsEveryLineOfTheWholeOutput) {
  using brivale::proc::kLineSeen;
  const std::string long_line(3 * kLineSeen + 5, 'w');
  struct Case {
    std::string output;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"\n\n", {"", ""}},
      {"x\nyy\r\nzzz", {"x", "yy\r", "zzz"}},
      {long_line + "\nb\n" + long_line, {long_line.substr(0, kLineSeen), "b", long_line.substr(0, kLineSeen)}},
  };
  for (const Case& c : cases) {
    for (size_t piece : {size_t{1}, size_t{3}, kLineSeen - 1, size_t{65536}}) {
      SCOPED_TRACE(c.output.substr(0, 20) + " in pieces of " + std::to_string(piece));
      std::vector<std::string> seen;
      brivale::proc::OutputKeeper keeper([&seen](std::string_view line) { seen.emplace_back(line); });
      for (size_t at = 0; at < c.output.size(); at += piece)
        keeper.add(c.output.data() + at, std::min(piece, c.output.size() - at));
      keeper.end();
      EXPECT_EQ(seen, c.lines);
    }
  }
}

// In a child under a memory ceiling: 0 when the compiler's run says `says`, shows the head and the
// note of what was cut, and took little time and memory.
[[noreturn]] void run_flooded_and_exit(const std::string& compiler, const std::string& says) {
  const rlimit memory{1L << 30, 1L << 30};
  setrlimit(RLIMIT_AS, &memory);
  alarm(30);
  brivale::backends::set_time_limit_ms(20000);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const long long start = monotonic_ms();
  const Outcome o = run(compiler, "main.c", "x");
  const long long took = monotonic_ms() - start;
  getrusage(RUSAGE_SELF, &after);
  const long grew = after.ru_maxrss - before.ru_maxrss;
  const bool ok = o.result == -1 && o.message.find(says) != std::string::npos &&
                  o.message.find("first line") != std::string::npos &&
                  o.message.find("字节没有显示）……") != std::string::npos && took < 10000 && grew < 32 * 1024;
  std::fprintf(stderr, "took %lld ms, memory grew %ld KiB\n%s\n", took, grew, o.message.substr(0, 300).c_str());
  std::fflush(nullptr);
  _exit(ok ? 0 : 1);
}

// A compiler pouring out warnings takes little memory: what it wrote is cut, and one that passes
// what any compiler writes is stopped at once rather than at the time limit. Each in a child under
// a memory ceiling (the whole output was kept: 300 MB took 1.4 GB, an endless one gigabytes).
TEST(ExternBackend, AFloodOfOutputIsCutAndAnEndlessOneStopped) {
  struct Case {
    const char* what;
    const char* script;
    const char* says;
  } cases[] = {
      {"3 MB of warnings",
       "#!/bin/sh\necho first line\nyes 'main.c:3: warning 85: unreferenced local variable' | head -c 3000000\n"
       "echo\necho last line\nexit 1\n",
       "外部编译失败：扩展编译器返回1。"},
      {"300 MB of warnings",
       "#!/bin/sh\necho first line\nyes 'main.c:3: warning 85: unreferenced local variable' | head -c 300000000\n",
       "外部编译失败：扩展编译器的输出超过64MB，已被停止。"},
      {"warnings without end", "#!/bin/sh\necho first line\nexec yes 'main.c:3: warning 85: unreferenced'\n",
       "外部编译失败：扩展编译器的输出超过64MB，已被停止。"},
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string compiler = dir.file("cc.sh");
    write_file(compiler, c.script, true);
    EXPECT_EXIT(run_flooded_and_exit(compiler, c.says), ::testing::ExitedWithCode(0), "");
  }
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

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backends.h"
#include "test_support.h"

namespace {

using namespace brivale::testing;

// Every construct of the dialect in one program: it must build.
const char* kDialectProgram =
    "#include <REG52.H>\n"
    "#include <intrins.h>\n"
    "#include <absacc.h>\n"
    "sbit LED=P1^0;\n"
    "sfr P4=0xE8;\n"
    "sfr16 TIMER2=0xCC;\n"
    "bit flag;\n"
    "unsigned char code table[3]={1,2,3};\n"
    "unsigned char data d1;\n"
    "unsigned char idata i1;\n"
    "unsigned char xdata x1;\n"
    "unsigned char xdata block[4] _at_ 0x0100;\n"
    "int twice(int v) reentrant { return v*2; }\n"
    "void t0(void) interrupt 1 using 1 { LED=!LED; }\n"
    "void main(void)\n"
    "{\n"
    "unsigned char c=0x81;\n"
    "unsigned int w=0x8001;\n"
    "unsigned long l=1;\n"
    "_nop_();\n"
    "c=_crol_(c,1); c=_cror_(c,1);\n"
    "w=_irol_(w,4); w=_iror_(w,4);\n"
    "l=_lrol_(l,8); l=_lror_(l,8);\n"
    "flag=1; d1=table[1]; i1=d1; x1=i1; block[0]=x1; XBYTE[0x200]=c;\n"
    "TIMER2=0x1234; P4=0; d1=twice(3);\n"
    "while(1);\n"
    "}\n";

TEST(KeilBackend, GoodProgramGivesHexAndSaysSo) {
  TempFolder dir;
  const std::string hex = dir.file("zelkor.hex");
  BuildOutcome o = build(kDialectProgram, hex);
  EXPECT_EQ(o.result, 0) << o.message;
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.message.rfind("编译成功：0个错误", 0), 0u) << o.message;
  EXPECT_NE(o.message.find("HEX文件已写入：" + hex), std::string::npos);
  std::string image = read_file(hex);
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image[0], ':');
  EXPECT_NE(image.find(":00000001FF"), std::string::npos);  // end record
}

TEST(KeilBackend, ErrorPointsAtTheUserLineAndLeavesNoHex) {
  TempFolder dir;
  const std::string hex = dir.file("zelkor.hex");
  // line 4 uses an undeclared name; line 2 is a declaration the translation rewrites
  const char* text =
      "#include <reg52.h>\n"
      "sbit LED=\n P1^0;\n"
      "void main(void){ LED=0; undeclared_name=1; }\n";
  BuildOutcome o = build(text, hex);
  EXPECT_EQ(o.result, -1);
  EXPECT_EQ(o.status, -1);
  EXPECT_EQ(o.message.rfind("编译失败：", 0), 0u) << o.message;
  EXPECT_NE(o.message.find("没有写入HEX文件"), std::string::npos);
  EXPECT_NE(o.message.find("C代码第4行:"), std::string::npos) << o.message;
  EXPECT_NE(o.message.find("undeclared_name"), std::string::npos);
  EXPECT_EQ(o.message.find("/tmp/"), std::string::npos) << "private folder leaked: " << o.message;
  EXPECT_FALSE(file_exists(hex));
}

TEST(KeilBackend, FailedBuildLeavesAnExistingHexAsItWas) {
  TempFolder dir;
  const std::string hex = dir.file("old.hex");
  write_file(hex, "previous image\n");
  BuildOutcome o = build("void main(void){ syntax error here }\n", hex);
  EXPECT_EQ(o.result, -1);
  EXPECT_EQ(read_file(hex), "previous image\n");
}

TEST(KeilBackend, SuccessfulBuildReplacesAnExistingHex) {
  TempFolder dir;
  const std::string hex = dir.file("old.hex");
  write_file(hex, "previous image\n");
  BuildOutcome o = build("void main(void){ while(1); }\n", hex);
  EXPECT_EQ(o.result, 0) << o.message;
  EXPECT_EQ(read_file(hex).rfind(":", 0), 0u);
}

TEST(KeilBackend, LinkerOverflowIsAnError) {
  TempFolder dir;
  // more internal RAM than an 8052 has
  BuildOutcome o = build("unsigned char idata big[300];\nvoid main(void){ big[0]=1; }\n",
                         dir.file("x.hex"));
  EXPECT_EQ(o.result, -1) << o.message;
  EXPECT_FALSE(file_exists(dir.file("x.hex")));
}

TEST(KeilBackend, TimeLimitStopsTheCompiler) {
  TempFolder dir;
  const std::string fake = dir.file("sdcc");
  write_file(fake, "#!/bin/sh\nsleep 30\n", true);
  brivale::backends::set_time_limit_ms(500);
  long long start = monotonic_ms();
  BuildOutcome o = build("void main(void){}\n", dir.file("x.hex"), fake);
  long long took = monotonic_ms() - start;
  brivale::backends::set_time_limit_ms(60000);
  EXPECT_EQ(o.result, -1);
  EXPECT_LT(took, 5000);
  EXPECT_NE(o.message.find("已被停止"), std::string::npos) << o.message;
  EXPECT_FALSE(file_exists(dir.file("x.hex")));
}

// A compiler that ends without a usable result says how it ended; nothing counts as an error
// that the compiler did not report.
TEST(KeilBackend, CompilerThatEndsWithoutAResultIsExplained) {
  struct Case {
    const char* script;
    const char* says;
  } cases[] = {
      {"#!/bin/sh\nkill -SEGV $$\n", "编译失败：SDCC编译器在编译中异常终止，信号11（段错误）"},
      {"#!/bin/sh\nkill -ABRT $$\n", "信号6（异常中止）"},
      {"#!/bin/sh\nexit 3\n", "编译失败：SDCC编译器返回3，没有输出任何信息。"},
      {"#!/bin/sh\necho out of memory >&2\nexit 1\n", "SDCC编译器返回1，详见下面的编译器输出。"},
      {"#!/bin/sh\nexit 0\n", "编译失败：SDCC编译器没有产生机器码文件。"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const std::string fake = dir.file("sdcc");
    write_file(fake, c.script, true);
    long long start = monotonic_ms();
    BuildOutcome o = build("void main(void){}\n", dir.file("x.hex"), fake);
    EXPECT_LT(monotonic_ms() - start, 5000);
    EXPECT_EQ(o.result, -1) << c.script;
    EXPECT_NE(o.message.find(c.says), std::string::npos) << o.message;
    EXPECT_EQ(o.message.find("个错误"), std::string::npos) << o.message;
    EXPECT_NE(o.message.find("没有写入HEX文件"), std::string::npos);
    EXPECT_FALSE(file_exists(dir.file("x.hex")));
  }
}

TEST(KeilBackend, MissingCompilerIsReported) {
  TempFolder dir;
  BuildOutcome o = build("void main(void){}\n", dir.file("x.hex"), dir.file("nothing/sdcc"));
  EXPECT_EQ(o.result, -1);
  EXPECT_NE(o.message.find("没有找到SDCC编译器"), std::string::npos) << o.message;
  EXPECT_FALSE(file_exists(dir.file("x.hex")));
}

TEST(KeilBackend, EmptyHexPathIsRefused) {
  BuildOutcome o = build("void main(void){}\n", "");
  EXPECT_EQ(o.result, -1);
  EXPECT_NE(o.message.find("没有指定HEX文件路径"), std::string::npos);
}

TEST(KeilBackend, CompilerSettingNamesTheSdccToRun) {
  TempFolder dir;
  struct Case {
    std::string setting;
    std::string program;
  } cases[] = {
      {"", "/usr/bin/sdcc"},
      {"  ", "/usr/bin/sdcc"},
      {"c:\\Keil\\C51\\BIN\\c51.exe", "/usr/bin/sdcc"},
      {"C:/Keil/C51/BIN/C51.EXE", "/usr/bin/sdcc"},
      {"/usr/bin", "/usr/bin/sdcc"},
      {dir.path(), dir.path() + "/sdcc"},
      {"/opt/sdcc/bin/sdcc", "/opt/sdcc/bin/sdcc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(brivale::backends::sdcc_program(c.setting), c.program) << "setting: " << c.setting;
}

TEST(KeilBackend, MessageNeverOverrunsItsBufferNorSplitsACharacter) {
  TempFolder dir;
  // "编" is two GBK bytes; a buffer of 4 holds "编" plus one byte, so only "编" fits.
  std::vector<char> buf(16, 'Z');
  brivale::backends::copy_bounded_gbk("编译成功", buf.data(), 4);
  EXPECT_EQ(std::string(buf.data()), "编");
  EXPECT_EQ(buf[4], 'Z');
  brivale::backends::copy_bounded_gbk("ab编", buf.data(), 4);
  EXPECT_EQ(std::string(buf.data()), "ab");
  brivale::backends::copy_bounded_gbk("abc", buf.data(), 1);
  EXPECT_EQ(buf[0], '\0');

  // a real build with a small buffer: bytes past the size stay untouched
  std::vector<char> msg(64, 'Z');
  int status = 7;
  int r = Zelkor_genarate_code("", "void main(void){ bad bad bad }\n", dir.file("x.hex").c_str(),
                               &status, msg.data(), 40);
  EXPECT_EQ(r, -1);
  EXPECT_LE(std::strlen(msg.data()), 39u);
  for (size_t i = 40; i < msg.size(); ++i) EXPECT_EQ(msg[i], 'Z');
}

}  // namespace

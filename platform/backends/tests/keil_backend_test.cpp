/*
 * Tests the build path that turns a program in Keil's C dialect into an Intel HEX file through
 * SDCC, and the writing of that file. A typical case makes a TempFolder, calls build with a
 * program text, a HEX path and sometimes a compiler path, then checks the result code, the Chinese
 * message and the files on disk. Shell scripts take the compiler's place where its failure,
 * slowness or volume of output matters. Cases that need a special disk or a memory ceiling run in
 * child processes and hand back a string or an exit code. The time limit and PATH are
 * process-wide, so a case that changes them restores them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <filesystem>
#include <optional>
#include <functional>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backend_common.h"
#include "backends.h"
#include "child_process.h"
#include "fs_name.h"
#include "keil_dialect.h"
#include "private_mounts.h"
#include "test_support.h"
#include "test_child.h"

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
  // rfind with position 0 can match only at the very start, so this is a prefix test, a form used
  // throughout these tests. The text after the error count is left open here.
  EXPECT_EQ(o.message.rfind("编译成功：0个错误", 0), 0u) << o.message;
  EXPECT_NE(o.message.find("HEX文件已写入：" + hex), std::string::npos);
  std::string image = read_file(hex);
  ASSERT_FALSE(image.empty());
  // An Intel HEX record starts with a colon. The end record looked for next has 00 data bytes,
  // address 0000, type 01 and the checksum FF, which brings the sum of its bytes to 0x100.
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

// The old file is the witness: its content must be the same after the failure, so a build may not
// truncate or remove the target before it has a finished image to put there.
TEST(KeilBackend, FailedBuildLeavesAnExistingHexAsItWas) {
  TempFolder dir;
  const std::string hex = dir.file("old.hex");
  write_file(hex, "previous image\n");
  BuildOutcome o = build("void main(void){ syntax error here }\n", hex);
  EXPECT_EQ(o.result, -1);
  EXPECT_EQ(read_file(hex), "previous image\n");
}

// Counterpart of the failed build above: the old text began with a letter, so a leading colon
// shows that the new image took its place.
TEST(KeilBackend, SuccessfulBuildReplacesAnExistingHex) {
  TempFolder dir;
  const std::string hex = dir.file("old.hex");
  write_file(hex, "previous image\n");
  BuildOutcome o = build("void main(void){ while(1); }\n", hex);
  EXPECT_EQ(o.result, 0) << o.message;
  EXPECT_EQ(read_file(hex).rfind(":", 0), 0u);
}

// The program is valid C and fails on size alone: 300 bytes of idata are asked for, while an 8052
// has 256 bytes of internal RAM.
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
  // The limit is a setting of the whole process, not an argument of build. It has to be raised
  // again right after the timed build, or the real compilations in later tests would be stopped
  // after half a second.
  brivale::backends::set_time_limit_ms(500);
  long long start = monotonic_ms();
  BuildOutcome o = build("void main(void){}\n", dir.file("x.hex"), fake);
  long long took = monotonic_ms() - start;
  brivale::backends::set_time_limit_ms(60000);
  EXPECT_EQ(o.result, -1);
  // The script would sleep for 30 seconds, so an end within 5 seconds shows that it was stopped
  // and not waited for. The margin over the 500 ms limit leaves room for a slow machine.
  EXPECT_LT(took, 5000);
  EXPECT_NE(o.message.find("已被停止"), std::string::npos) << o.message;
  EXPECT_FALSE(file_exists(dir.file("x.hex")));
}

// A compiler that ends without a usable result says how it ended; nothing counts as an error
// that the compiler did not report.
TEST(KeilBackend, CompilerThatEndsWithoutAResultIsExplained) {
  // The scripts end in different ways: by a signal, with a bare exit code, with a code and some
  // text on stderr, with success but no output file, or not at all. $$ is the shell's own process,
  // so kill makes the compiler itself die of the signal. With exec, yes takes over the shell's
  // process, so stopping the compiler also stops the writer.
  struct Case {
    const char* script;
    const char* says;
  } cases[] = {
      {"#!/bin/sh\nkill -SEGV $$\n", "编译失败：SDCC编译器在编译中异常终止，信号11（段错误）"},
      {"#!/bin/sh\nkill -ABRT $$\n", "信号6（异常中止）"},
      {"#!/bin/sh\nexit 3\n", "编译失败：SDCC编译器返回3，没有输出任何信息。"},
      {"#!/bin/sh\necho out of memory >&2\nexit 1\n", "SDCC编译器返回1，详见下面的编译器输出。"},
      {"#!/bin/sh\nexit 0\n", "编译失败：SDCC编译器没有产生机器码文件。"},
      {"#!/bin/sh\nexec yes 'main.c:3: warning 85: in function main unreferenced local variable'\n",
       "编译失败：编译器的输出超过64MB，已被停止。"},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    const std::string fake = dir.file("sdcc");
    write_file(fake, c.script, true);
    long long start = monotonic_ms();
    BuildOutcome o = build("void main(void){}\n", dir.file("x.hex"), fake);
    // The bound matters for the endless writer, which has to be stopped because of the amount it
    // wrote, since its script never ends by itself.
    EXPECT_LT(monotonic_ms() - start, 5000);
    EXPECT_EQ(o.result, -1) << c.script;
    EXPECT_NE(o.message.find(c.says), std::string::npos) << o.message;
    // These characters belong to the usual summary, as in 0个错误. None of the scripts reports an
    // error, so the message must explain the ending without giving an error count, even when the
    // output was full of warning lines.
    EXPECT_EQ(o.message.find("个错误"), std::string::npos) << o.message;
    EXPECT_NE(o.message.find("没有写入HEX文件"), std::string::npos);
    EXPECT_FALSE(file_exists(dir.file("x.hex")));
  }
}

// A stand-in sdcc: `compile`, `link` and `library` are what it does when asked to compile main.c,
// to link main.ihx and to build a library function. `warnings N AT` writes N warnings, each with
// notes, about 670 bytes in all.
std::string stand_in_sdcc(const std::string& compile, const std::string& link,
                          const std::string& library = "exit 0") {
  return "#!/bin/sh\n"
         "warnings() { awk -v n=\"$1\" -v at=\"$2\" 'BEGIN { for (i = 1; i <= n; i++) {\n"
         "  print \"main.c:\" at + i \": warning 85: in function main unreferenced local variable\"\n"
         "  for (j = 0; j < 8; j++) print \"  note \" i \".\" j \": a line that only fills the output up to its width\" } }'; }\n"
         "case \"$*\" in\n"
         "*main.c) " + compile + " ;;\n"
         "*main.ihx*) " + link + " ;;\n"
         "*) " + library + " ;;\n"
         "esac\n";
}

// In a child under a memory ceiling: 0 when a build through `sdcc` begins with `says` and took
// little memory.
[[noreturn]] void build_counts_and_exit(const std::string& sdcc, const std::string& hex,
                                        const std::string& says) {
  // 1L << 30 is 1 GiB of address space, set as soft and hard limit alike. Processes started by the
  // build inherit it.
  const rlimit memory{1L << 30, 1L << 30};
  setrlimit(RLIMIT_AS, &memory);
  // A hang ends in SIGALRM. That is not an exit with code 0, so the caller's check fails instead
  // of waiting for ever.
  alarm(60);
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  const BuildOutcome o = build("void main(void){}\n", hex, sdcc);
  getrusage(RUSAGE_SELF, &after);
  // On Linux ru_maxrss is a peak in KiB, so the difference is how far the build raised that peak.
  // The bound of 16 * 1024 is 16 MiB; collecting a 30 MB line in memory would go past it.
  const long grew = after.ru_maxrss - before.ru_maxrss;
  const bool ok = o.message.rfind(says, 0) == 0 && grew < 16 * 1024;
  std::fprintf(stderr, "memory grew %ld KiB\n%s\n", grew, o.message.substr(0, 300).c_str());
  // _exit does not flush stdio buffers and runs no exit handlers, so the diagnostics have to be
  // pushed out first.
  std::fflush(nullptr);
  _exit(ok ? 0 : 1);
}

// The summary counts every warning and error line of the compiler and of the link that made the
// image, however long their output was and whatever of it the message keeps; a line of megabytes
// is one line and costs no memory. A link round that is run again is not counted.
TEST(KeilBackend, MessagesAreCountedOverTheWholeOutput) {
  const std::string error = "echo \"main.c:7: error 20: Undefined identifier 'x'\"";
  // The expected counts add up as follows. 700 + 600 + 700 warnings make 2000, with one error
  // after each batch; 1500 from the compile and 500 from the link make 2000; 100 + 1 + 100 make
  // 201, the giant line counting once; 2 from the compile and 3 from the second link make 5, with
  // the 300 of the first link left out.
  struct Case {
    const char* what;
    std::string sdcc;
    std::string says;
  } cases[] = {
      {"2000 warnings and 3 errors in 1.3 MB",
       stand_in_sdcc("warnings 700 0; " + error + "; warnings 600 700; " + error + "; warnings 700 1300; " +
                         error + "; exit 1",
                     "exit 1"),
       "编译失败：3个错误，2000个警告。没有写入HEX文件。"},
      {"warnings of the compiler and the link",
       stand_in_sdcc("warnings 1500 0; exit 0", "warnings 500 0; printf ':00000001FF\\n' > main.ihx; exit 0"),
       "编译成功：0个错误，2000个警告。HEX文件已写入："},
      {"a warning of 30 MB amid others",
       stand_in_sdcc("warnings 100 0; printf 'main.c:5: warning 85: '; head -c 30000000 /dev/zero | tr '\\0' x; "
                     "echo; warnings 100 100; " + error + "; exit 1",
                     "exit 1"),
       "编译失败：1个错误，201个警告。没有写入HEX文件。"},
      {"a link run again for a library function",
       stand_in_sdcc("warnings 2 0; exit 0",
                     "if [ ! -e linked ]; then touch linked; warnings 300 0\n"
                     "  echo \"?ASlink-Warning-Undefined Global '__mulint_PARM_2' referenced by module 'atoi'\"; exit 1; fi\n"
                     "  warnings 3 0; " + error + "; exit 1"),
       "编译失败：1个错误，5个警告。没有写入HEX文件。"},
  };
  // In this style GoogleTest starts the test binary anew for EXPECT_EXIT, and the child goes
  // through this test again up to that statement. It makes its own folder and script on the way,
  // and the limits set in build_counts_and_exit do not touch the parent.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the last case the file named linked, made in the script's current folder, tells the second
  // link from the first. Both rounds therefore have to run in the same folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string sdcc = dir.file("sdcc");
    write_file(sdcc, c.sdcc, true);
    // The exit code carries the verdict: 0 means that the message began as wanted and that memory
    // stayed within its bound.
    EXPECT_EXIT(build_counts_and_exit(sdcc, dir.file("x.hex"), c.says), ::testing::ExitedWithCode(0), "");
  }
}

// The path leads into a subfolder that the fresh temporary folder does not have, so the program
// cannot even be started. This has a message of its own, apart from those for a compiler that ran
// and failed.
TEST(KeilBackend, MissingCompilerIsReported) {
  TempFolder dir;
  BuildOutcome o = build("void main(void){}\n", dir.file("x.hex"), dir.file("nothing/sdcc"));
  EXPECT_EQ(o.result, -1);
  EXPECT_NE(o.message.find("没有找到SDCC编译器"), std::string::npos) << o.message;
  EXPECT_FALSE(file_exists(dir.file("x.hex")));
}

// The compiler's folder and the HEX folder and name in Chinese (narrow literals are GBK, as the
// program holds paths): the HEX reaches the name the user typed, in UTF-8 on disk.
TEST(KeilBackend, ChineseCompilerAndHexFolders) {
  TempFolder dir;  // ASCII: the same in both forms
  namespace fs = std::filesystem;
  const fs::path disk(dir.path());
  fs::create_directory(disk / fs::path(u8"编译器"));
  // The link gives the real compiler a Chinese path without copying it. The test needs SDCC
  // installed as /usr/bin/sdcc.
  fs::create_symlink("/usr/bin/sdcc", disk / fs::path(u8"编译器/sdcc"));
  fs::create_directory(disk / fs::path(u8"中文目录"));
  const std::string hex = dir.path() + "/中文目录/闪灯.hex";
  // The compiler may be named by the program itself or by the folder that holds it; both forms
  // have to work with a Chinese path.
  for (const std::string& compiler : {dir.path() + "/编译器/sdcc", dir.path() + "/编译器"}) {
    // Without this removal the HEX of the first round would satisfy the file check of the second.
    fs::remove(disk / fs::path(u8"中文目录/闪灯.hex"));
    BuildOutcome o = build("#include <reg52.h>\nvoid main(void){ P1 = 0; }\n", hex, compiler);
    EXPECT_EQ(o.result, 0) << o.message;
    EXPECT_NE(o.message.find("HEX文件已写入：" + hex), std::string::npos) << o.message;
    EXPECT_EQ(read_file((disk / fs::path(u8"中文目录/闪灯.hex")).string()).substr(0, 1), ":") << compiler;
    // Looks at the names that really are in the folder: one written as raw GBK bytes would not
    // convert, even if the right file stood beside it.
    for (const auto& entry : fs::directory_iterator(disk / fs::path(u8"中文目录")))
      EXPECT_TRUE(fsname::from_fs(entry.path().filename().native())) << "a name that is no UTF-8";
  }
  // A folder that is not there: the message names it, nothing is written.
  BuildOutcome o = build("void main(void){}\n", dir.path() + "/没有的目录/闪灯.hex", dir.path() + "/编译器/sdcc");
  // The compiler path is one that worked in the loop above, so the failure comes from the missing
  // HEX folder.
  EXPECT_EQ(o.result, -1);
  EXPECT_NE(o.message.find("无法写入"), std::string::npos) << o.message;
}

// The HEX goes where the user's path leads: through a link into the file it points to (the link
// stays), keeping an existing file's permissions.
TEST(KeilBackend, HexIsWrittenThroughALinkAndKeepsTheFilesMode) {
  namespace fs = std::filesystem;
  // The existing files get modes other than the 0644 wanted for a new one, so a replacement that
  // simply took default permissions would be noticed. With link set, the build is given the link's
  // path while the checks look at the file behind it.
  struct Case {
    const char* name;
    const char* file;  // the file written, in the test's folder
    bool existing, link;
    mode_t mode;  // of the existing file; of a new one: what it gets
  } cases[] = {
      {"existing file", "实际.hex", true, false, 0600},
      {"link to an existing file", "实际.hex", true, true, 0640},
      {"link into another folder", "输出/实际.hex", true, true, 0604},
      {"new file", "实际.hex", false, false, 0644},
  };
  // Paths are GBK, as the program holds them; on disk the names are UTF-8.
  auto contents = [](const std::string& path) {
    std::ifstream in(fsname::path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    // The folder is made in each case, used or not, which gives the count of entries at the end a
    // fixed base: folder and file make 2, the link makes 3.
    fs::create_directory(fsname::path(dir.file("输出")));
    const std::string real = dir.file(c.file);
    if (c.existing) {
      std::ofstream(fsname::path(real), std::ios::binary) << "previous image\n";
      ASSERT_EQ(fsname::chmod(real, c.mode), 0);
    }
    std::string hex = real;
    if (c.link) {
      hex = dir.file("链接.hex");
      fs::create_symlink(fsname::path(real), fsname::path(hex));
    }
    BuildOutcome o = build("void main(void){ while(1); }\n", hex);
    EXPECT_EQ(o.result, 0) << o.message;
    // Renaming a finished temporary over the link's own name would turn the link into a plain
    // file, and this check would catch it. The next one catches a new image that never reached the
    // target.
    EXPECT_EQ(fs::is_symlink(fsname::path(hex)), c.link);
    EXPECT_EQ(contents(real).rfind(":", 0), 0u) << contents(real);
    struct stat st {};
    ASSERT_EQ(fsname::stat(real, &st), 0);
    // 07777 keeps the permission bits and drops the file type, which st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    // The folder, the file and the link: no temporary stayed.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.path()), fs::recursive_directory_iterator()),
              c.link ? 3 : 2);
  }
}

// Runs work in a child with a disk of its own laid over folder by lay (after entering its own mount
// namespace); what work returns, or nullopt when no such disk could be made.
std::optional<std::string> on_a_disk_of_its_own(const std::string& folder, bool (*lay)(const char*),
                                                std::function<std::string()> work) {
  // The pipe carries the child's answer, since nothing the child changes in memory reaches the
  // parent. A failed EXPECT inside work would be recorded only in the child's copy, so work
  // returns text and the parent compares it.
  int out[2];
  // The back ends start no threads, so this process may be forked; each child has its deadline.
  if (!test_child::single_threaded()) {
    // fork copies only the calling thread, and a lock held by another thread would stay locked in
    // the child for good. The breach is recorded as a failure here, in addition to the nullopt
    // that the caller sees.
    ADD_FAILURE() << "a process with threads is not forked";
    return std::nullopt;
  }
  if (::pipe(out) != 0) return std::nullopt;
  // The child has to leave through _exit on each path. If it returned from this function, the copy
  // would go on with the rest of the test run beside the parent.
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(120);
    ::close(out[0]);
    // Code 2 becomes nullopt in the parent, which keeps a machine that does not allow such mounts
    // apart from a wrong answer by work.
    if (!private_mounts::enter() || !lay(folder.c_str())) _exit(2);
    const std::string said = work();
    (void)!::write(out[1], said.data(), said.size());
    _exit(0);
  }
  ::close(out[1]);
  // read reports the end only when no write end is open, which is why the parent closed its own
  // copy first. Reading also has to come before waitpid: a child whose answer overfills the pipe
  // would block in write while the parent waited for it to end.
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by its alarm or another signal did not exit normally, so it gives nullopt as
  // well, whatever part of an answer was already read.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return said;
}

// A write that fails says why in the user's language, as every other message does; the old file
// stays and no temporary is left. The disk is a small one of a child's own, filled by the HEX.
TEST(HexWrite, AFullDiskIsToldInChinese) {
  TempFolder dir;
  const std::string hex = dir.file("x.hex");
  write_file(hex, "old\n");
  const auto said = on_a_disk_of_its_own(
      dir.path(), [](const char* folder) { return private_mounts::lay_over(folder, 16384); },
      [&] {
        // The disk laid over the folder hides the file written before the fork, so the old HEX has
        // to be made again on the new disk.
        write_file(hex, "old\n");
        // 1 << 20 bytes is 1 MiB, far more than the 16384 the disk was made with, so the write
        // runs out of space partway. The four bytes of the old file do fit.
        std::string why = brivale::backends::write_file_atomically(hex, std::string(1 << 20, ':'));
        why += "|" + read_file(hex) + "|" +
               std::to_string(std::distance(std::filesystem::directory_iterator(dir.path()),
                                            std::filesystem::directory_iterator()));
        return why;
      });
  ASSERT_TRUE(said) << "no disk of the test's own could be made";
  // The parts are the reason, the old content and the number of entries. The 1 means that x.hex
  // stands alone, with no temporary beside it.
  EXPECT_EQ(*said, "磁盘空间不足|old\n|1");
  EXPECT_EQ(read_file(hex), "old\n");  // outside the child's disk, untouched
}

// A HEX write cut off partway leaves its temporary (name.hex and six letters); the next write of
// that HEX removes it, on a file system with extended attributes and on one without (as a vfat
// stick), and leaves a file of the same shape it did not make. Run in a child with a disk of its
// own; each cut-off write in a grandchild that a file size limit ends.
TEST(HexWrite, TheTemporaryOfAnInterruptedWriteIsRemovedByTheNextOne) {
  // The two disks differ in how a temporary is marked: without extended attributes a file ending
  // in .brivale is expected beside it, with them no such file appears.
  for (bool attributes : {true, false}) {
    SCOPED_TRACE(attributes ? "with extended attributes" : "without");
    TempFolder dir;
    const std::string hex = dir.file("b.hex");
    // Lists the folder with the changing six letters replaced by a fixed word, so the result can
    // be compared as text. The prefix b.hex. and six letters make 12 characters, so substr(12)
    // keeps only what follows, such as .brivale. The word backup has six letters too, so that file
    // is exempted by name.
    auto names = [&] {
      std::vector<std::string> all;
      for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        std::string n = e.path().filename().string();
        all.push_back(n.rfind("b.hex.", 0) == 0 && n != "b.hex.backup" ? "b.hex.<temporary>" + n.substr(12) : n);
      }
      // Sorting comes after the replacement: '<' sorts before 'b', so the temporary stands ahead
      // of b.hex.backup whatever its letters were.
      std::sort(all.begin(), all.end());
      std::string joined;
      for (const auto& n : all) joined += n + " ";
      return joined;
    };
    // 1 << 24 is 16 MiB, ample for these files, so on that disk the write is cut off by the size
    // limit and not by lack of space. The lambdas for lay capture nothing and so convert to the
    // plain function pointer that the parameter asks for.
    const auto said = on_a_disk_of_its_own(
        dir.path(),
        attributes ? [](const char* folder) { return private_mounts::lay_over(folder, 1 << 24); }
                   : [](const char* folder) { return private_mounts::lay_without_attributes(folder); },
        [&] {
          write_file(hex, "old\n");
          write_file(dir.file("b.hex.backup"), "the user's\n");
          pid_t cut = ::fork();
          if (cut == 0) {
            ::alarm(60);
            // Files may grow to 4096 bytes here, while the write wants 1 << 16, or 65536. Writing
            // on at the limit raises SIGXFSZ, whose default action ends the process with no chance
            // to clean up, so the temporary stays. The limit holds in the grandchild alone and
            // does not hinder the next write.
            struct rlimit small {4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &small);
            brivale::backends::write_file_atomically(hex, std::string(1 << 16, ':'));
            _exit(0);
          }
          ::waitpid(cut, nullptr, 0);
          // The log has its parts separated by bars: the names after the cut-off write, the reason
          // returned by the next write, the names after that, and the content. The reason is empty
          // on success, hence the two bars in a row in the expected text.
          std::string log = names() + "|";
          log += brivale::backends::write_file_atomically(hex, ":00000001FF\n") + "|";
          return log + names() + "|" + read_file(hex);
        });
    ASSERT_TRUE(said) << "no disk of the test's own could be made";
    EXPECT_EQ(*said, std::string("b.hex b.hex.<temporary> ") + (attributes ? "" : "b.hex.<temporary>.brivale ") +
                         "b.hex.backup ||b.hex b.hex.backup |:00000001FF\n");
  }
}

// A name with room for the temporary's six letters but none for a mark file beside it is written.
TEST(HexWrite, ANameTooLongForAMarkBesideItIsWritten) {
  TempFolder dir;
  // The name has 244 + 4 = 248 bytes. A dot and six letters bring the temporary to 255, the
  // longest name that common Linux file systems take. A mark file ending in .brivale would need
  // 263, so it cannot be made there, and the write must succeed all the same.
  const std::string hex = dir.file(std::string(244, 'h') + ".hex");
  EXPECT_EQ(brivale::backends::write_file_atomically(hex, ":00000001FF\n"), "");
  EXPECT_EQ(read_file(hex), ":00000001FF\n");
}

TEST(HexWrite, EveryReasonIsChinese) {
  for (int error : {ENOSPC, EDQUOT, EFBIG, EACCES, EPERM, EROFS, ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG, ELOOP,
                    EILSEQ, EIO, ETXTBSY, EBUSY, EMFILE, ENFILE, ENOMEM, EXDEV}) {
    const std::string text = brivale::backends::write_failure_text(error);
    SCOPED_TRACE(text);
    EXPECT_FALSE(text.empty());
    // A text taken over from strerror would bring in Latin letters, which this looks for byte by
    // byte. The unsigned type matters: isalpha is defined only for unsigned char values and EOF,
    // and the bytes of a Chinese character would be negative in a signed char.
    for (unsigned char c : text) EXPECT_FALSE(std::isalpha(c)) << "system text in the message";
  }
  EXPECT_EQ(brivale::backends::write_failure_text(ENOSPC), "磁盘空间不足");
  // EXDEV shows the fallback for a code without a sentence of its own: a general phrase and the
  // number, which still passes the check for letters above.
  EXPECT_EQ(brivale::backends::write_failure_text(EXDEV), "系统错误" + std::to_string(EXDEV));
}

// PATH as the desktop sets it may hold a folder GBK cannot name (made by another program): the
// other folders are still searched, a Chinese one among them.
TEST(KeilBackend, ProgramsAreFoundOnAPathWithFoldersOutsideGbk) {
  TempFolder dir;
  namespace fs = std::filesystem;
  const fs::path tools = fs::path(dir.path()) / fs::path(u8"工具");
  fs::create_directory(tools);
  fs::create_symlink("/usr/bin/sdcc", tools / "brivale-test-cc");
  const char* saved = std::getenv("PATH");
  // The value is copied because a later setenv may invalidate the pointer that getenv returned. It
  // is put back before the check, so later tests search the usual folders again.
  const std::string before = saved ? saved : "";
  // U+20000 has no GBK form. Its folder stands first in PATH, so a search that gave up at a name
  // it cannot convert would never get to the second one.
  const std::string outside = dir.path() + reinterpret_cast<const char*>(u8"/\U00020000");
  ::setenv("PATH", (outside + ":" + tools.string()).c_str(), 1);
  const std::string found = brivale::proc::find_program("brivale-test-cc");
  ::setenv("PATH", before.c_str(), 1);
  // PATH held the folder's name in UTF-8, but the path found is compared with a narrow literal and
  // so has to come back in GBK.
  EXPECT_EQ(found, dir.path() + "/工具/brivale-test-cc");
}

TEST(KeilBackend, EmptyHexPathIsRefused) {
  BuildOutcome o = build("void main(void){}\n", "");
  EXPECT_EQ(o.result, -1);
  EXPECT_NE(o.message.find("没有指定HEX文件路径"), std::string::npos);
}

TEST(KeilBackend, CompilerSettingNamesTheSdccToRun) {
  TempFolder dir;
  // A blank setting, or one that names Keil's own c51.exe in small or capital letters and with
  // either kind of slash, gives /usr/bin/sdcc. A folder gets /sdcc added, and the fresh dir.path()
  // shows that no such program has to be in it. Another path is taken as it stands.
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
  // Index 4 is the first byte past the given size and must still hold its fill.
  EXPECT_EQ(buf[4], 'Z');
  // Two letters and a two-byte character need 4 bytes, and the closing NUL a fifth. With a size of
  // 4 the whole character is dropped, not just its second byte.
  brivale::backends::copy_bounded_gbk("ab编", buf.data(), 4);
  EXPECT_EQ(std::string(buf.data()), "ab");
  // A size of 1 has room for the NUL alone, so the result is an empty string and not an
  // unterminated one.
  brivale::backends::copy_bounded_gbk("abc", buf.data(), 1);
  EXPECT_EQ(buf[0], '\0');

  // a real build with a small buffer: bytes past the size stay untouched
  std::vector<char> msg(64, 'Z');
  int status = 7;
  // The buffer has 64 bytes but is declared as 40. The message can then have at most 39 bytes
  // before its NUL, and the fill from index 40 on has to survive.
  int r = Zelkor_genarate_code("", "void main(void){ bad bad bad }\n", dir.file("x.hex").c_str(),
                               &status, msg.data(), 40);
  EXPECT_EQ(r, -1);
  EXPECT_LE(std::strlen(msg.data()), 39u);
  for (size_t i = 40; i < msg.size(); ++i) EXPECT_EQ(msg[i], 'Z');
}

}  // namespace

namespace {

// One form and its wanted outcome; what only labels a failure. The refusal is looked for anywhere
// in the message, so it may stop before the end of the sentence that the user sees.
struct KeilInput {
  const char* what;
  std::string text;
  const char* refusal;  // nullptr: it builds without a warning
};

const std::string kHead = "#include <reg52.h>\n#include <intrins.h>\n";
const std::string kMain = "void main(void)\n{\nwhile(1);\n}\n";

// Keil forms users paste, with what each must give.
const KeilInput kKeilInputs[] = {
    {"sbit on a port", kHead + "sbit LED=P1^0;\nvoid main(void){ LED=0; while(1); }\n", nullptr},
    {"sbit through a port macro", kHead + "#define KEY_PORT P3\nsbit K1 = KEY_PORT^2;\nvoid main(void){ P1=K1; while(1); }\n", nullptr},
    {"sbit through a pin macro", kHead + "#define LED P1^0\nsbit l = LED;\nvoid main(void){ l=0; while(1); }\n", nullptr},
    {"sfr at an address expression", kHead + "#define BASE 0xC0\nsfr P5 = BASE + 8;\nsbit P5_2 = P5^2;\nvoid main(void){ P5_2=1; P5=3; while(1); }\n", nullptr},
    {"sfr16", kHead + "sfr16 T2V=0xCC;\nvoid main(void){ T2V=0x1234; while(1); }\n", nullptr},
    {"bdata with sbit on its bits", kHead + "unsigned char bdata flags;\nint bdata w;\nsbit f0=flags^0;\nsbit w9=w^9;\nbit b1;\n"
                                             "void main(void){ flags=0; f0=1; w=0; w9=1; b1=f0; P1=flags; P2=w>>8; while(1); }\n", nullptr},
    {"several _at_ declarators", kHead + "unsigned char xdata a _at_ 0x100, b[4] _at_ 0x200;\nvoid main(void){ a=1; b[3]=a; while(1); }\n", nullptr},
    {"pointer to a function in code", kHead + "void (code *fp)(void);\nvoid g(void){ P1=0; }\nvoid main(void){ fp=g; fp(); while(1); }\n", nullptr},
    {"memory-model attributes", kHead + "int add(int a, int b) large { return a+b; }\nint sub(int a, int b) small reentrant { return a-b; }\n"
                                        "void main(void) compact { P1=add(1,2)+sub(3,1); while(1); }\n", nullptr},
    {"#pragma disable", kHead + "unsigned char c;\n#pragma disable\nvoid tick(void)\n{\nc++;\n}\nvoid main(void){ tick(); while(1); }\n", nullptr},
    {"rotates in a macro and an interrupt", kHead + "#define NEXT(x) _crol_(x,1)\nunsigned char v=1;\nvoid t0(void) interrupt 1 { v=_cror_(v,1); }\n"
                                                   "void main(void){ P1=NEXT(P1); P2=_irol_(0x1234,4)>>8; P0=_lror_(1UL,1)>>24; while(1); }\n", nullptr},
    {"_testbit_", kHead + "bit ready;\nvoid ex0(void) interrupt 0 { ready=1; }\n#define TAKEN() _testbit_(ready)\n"
                          "void main(void){ bit mine=1; while(1){ if(_testbit_(ready)) P1++; if(TAKEN()) P2++; if(_testbit_(TI)) P0++; if(_testbit_(mine)) P3++; } }\n", nullptr},
    {"printf with stdio.h", kHead + "#include <stdio.h>\nvoid main(void){ unsigned char c=1; TI=1; printf(\"%bu %d\\n\", c, 2); while(1); }\n", nullptr},
    {"own putchar", kHead + "#include <stdio.h>\nint putchar(int c){ SBUF=c; return c; }\nvoid main(void){ printf(\"x\"); while(1); }\n", nullptr},
    {"own putchar in Keil's form", kHead + "#include <stdio.h>\nchar putchar(char c)\n{\nSBUF=c; while(!TI); TI=0;\nreturn c;\n}\n"
                                          "void main(void){ printf(\"%bd\", 1); while(1); }\n", nullptr},
    {"bdata with an initial value", kHead + "unsigned char bdata f = 0x81;\nsbit f7 = f^7;\nvoid main(void){ P1=f7; while(1); }\n", nullptr},
    {"AT89X52.H", "#include <AT89X52.H>\nvoid main(void){ P1_0=0; TR2=1; RCAP2H=0xFF; while(1); }\n", nullptr},
    {"AT89X51.H", "#include <AT89X51.H>\nvoid main(void){ P3_7=0; EA=1; while(1); }\n", nullptr},
    {"REGX52.H", "#include <REGX52.H>\nsbit K=P3^2;\nvoid main(void){ P1_0=0; TR2=1; RCAP2H=0xFF; P2=K; while(1); }\n", nullptr},
    {"regx51.h", "#include <regx51.h>\n#include <intrins.h>\nsbit K=P3^2;\nvoid main(void){ P3_7=0; EA=1; P1=_crol_(P1,1)+K; while(1); }\n", nullptr},
    {"reg52.h with STC12C5A60S2.H", "#include <reg52.h>\n#include <STC12C5A60S2.H>\nsbit CS=P4^0;\n"
                                     "void main(void){ AUXR=0x11; BRT=253; P1ASF=3; ADC_CONTR=0x80; CS=0; P4_3=1; while(1); }\n", nullptr},
    {"STC15F2K60S2.H", "#include <STC15F2K60S2.H>\nvoid main(void){ AUXR=0x14; T2H=0xFF; T2L=0xDC; P_SW1=0; P6_0=1; ADC_CONTR=0x80; while(1); }\n", nullptr},
    {"STC12C5410AD.H", "#include <STC12C5410AD.H>\nvoid main(void){ ADC_CONTR=0xE0; P1M0=1; P1M1=1; CCF3=0; P2=ADC_DATA; while(1); }\n", nullptr},
    {"the serial text block's array", kHead + "typedef unsigned char uchar;\nvoid main(void)\n{\n"
                                              "uchar code zelkor_com_array_name_1[4]={-42,-48,-50,-60};\nint for_1=0;\n"
                                              "for(for_1=0;for_1<4;for_1++) SBUF=zelkor_com_array_name_1[for_1];\nwhile(1);\n}\n", nullptr},
    {"the timer blocks' reload", kHead + "void t0(void) interrupt 1\n{\nTH0=-196;\nTL0=-80;\n}\n"
                                         "void main(void){ TH1=-3; TL1 = - 3 ; TMOD=0x21; P1=-1; while(1); }\n", nullptr},
    {"complement of a bit", kHead + "sbit LED=P1^0;\nbit f;\nvoid main(void){ LED=~LED; f=~f; while(1); }\n", nullptr},
    {"complement of a local bit", kHead + "void main(void){ bit f=P1_0; f=~f; P2=f; while(1); }\n", nullptr},
    {"Keil's math.h names", "#include <REG52.H>\n#include <MATH.H>\n"
                            "void main(void){ float x=P1; x=sqrt(x)+sin(x)+cos(x)+tan(x)+atan(x)+fabs(x)+ceil(x)+floor(x);\n"
                            "P2=(unsigned char)x+abs(-1)+labs(-1L); while(1); }\n", nullptr},
    {"Keil's math.h names, powers", "#include <REG52.H>\n#include <MATH.H>\n"
                                    "void main(void){ float x=P1; x=exp(x)+log(x)+log10(x)+pow(x,2.0); P2=(unsigned char)x; while(1); }\n", nullptr},
    {"Keil's math.h names, inverse and hyperbolic", "#include <REG52.H>\n#include <MATH.H>\n"
                                                   "void main(void){ float x=P1; x=asin(0.5)+acos(0.5)+atan2(x,1.0)+sinh(x)+cosh(x)+tanh(x);\n"
                                                   "P2=(unsigned char)x; while(1); }\n", nullptr},
    {"absacc and code tables", kHead + "#include <absacc.h>\nunsigned char code t[2]={1,2};\nvoid main(void){ XBYTE[0x200]=t[1]; while(1); }\n", nullptr},
    {"unknown register", kHead + "sbit Q = PX^1;\n" + kMain, "C代码第3行: 无法翻译“sbit Q = PX^1;”：PX不是已知的特殊功能寄存器或常量"},
    {"register without bits", kHead + "sbit Q = TMOD^1;\n" + kMain, "C代码第3行: 无法翻译“sbit Q = TMOD^1;”：寄存器地址0x89不能按位寻址"},
    {"register of another chip", kHead + "sbit CS = P4^0;\n" + kMain, "C代码第3行: 无法翻译“sbit CS = P4^0;”：P4不是已知的特殊功能寄存器或常量"},
    {"RTX51 task", kHead + "void job(void) _task_ 1\n{\n}\n" + kMain, "C代码第3行: 无法翻译“_task_”"},
    {"#pragma disable with no function", kHead + kMain + "#pragma disable\n", "C代码第7行: “#pragma disable”后面没有函数定义"},
    {"scanf", kHead + "#include <stdio.h>\nint v;\nvoid main(void)\n{\nscanf(\"%d\", &v);\nwhile(1);\n}\n", "C代码第7行: 无法翻译“scanf”"},
    {"printf of %g", kHead + "#include <stdio.h>\nvoid main(void)\n{\nprintf(\"%g\", 1.5);\nwhile(1);\n}\n", "C代码第6行: 无法翻译printf的“%g”格式"},
    {"too much bdata", kHead + "unsigned long bdata a[4];\nunsigned char bdata b;\n" + kMain, "C代码第4行: 无法翻译bdata变量b"},
};

TEST(KeilBackend, KeilInputsBuildOrAreRefusedByName) {
  for (const KeilInput& in : kKeilInputs) {
    TempFolder dir;
    const std::string hex = dir.file("k.hex");
    BuildOutcome o = build(in.text, hex);
    if (in.refusal == nullptr) {
      EXPECT_EQ(o.result, 0) << in.what << "\n" << o.message;
      // A successful result is not enough. A translation that left SDCC something to warn about
      // would change the second count and fail here.
      EXPECT_EQ(o.message.rfind("编译成功：0个错误，0个警告。", 0), 0u) << in.what << "\n" << o.message;
      EXPECT_TRUE(file_exists(hex)) << in.what;
    } else {
      EXPECT_EQ(o.result, -1) << in.what;
      // A refusal counts as exactly one error, so follow-up errors caused by the same construct
      // would show as a higher count.
      EXPECT_EQ(o.message.rfind("编译失败：1个错误，0个警告。没有写入HEX文件。", 0), 0u) << in.what << "\n" << o.message;
      EXPECT_NE(o.message.find(in.refusal), std::string::npos) << in.what << "\n" << o.message;
      EXPECT_FALSE(file_exists(hex)) << in.what;
    }
  }
}

TEST(KeilBackend, LeftOutPragmasAreCountedAsWarnings) {
  TempFolder dir;
  BuildOutcome o = build("#pragma SMALL\n#pragma OT(6)\n#pragma SAVE\n#pragma RESTORE\n" + kHead + kMain,
                         dir.file("p.hex"));
  EXPECT_EQ(o.result, 0) << o.message;
  EXPECT_EQ(o.message.rfind("编译成功：0个错误，2个警告。", 0), 0u) << o.message;
  EXPECT_NE(o.message.find("C代码第2行: 警告: “#pragma OT(6)”在SDCC中没有对应形式，已忽略"),
            std::string::npos)
      << o.message;
  EXPECT_EQ(o.message.find("unknown or unsupported #pragma"), std::string::npos) << o.message;
}

TEST(KeilBackend, AssemblerErrorsPointAtTheCLine) {
  TempFolder dir;
  BuildOutcome o = build(kHead +
                             "void main(void)\n{\n"
                             "#pragma asm\n"
                             "  nop\n"
                             "  MOVX A,@R9\n"
                             "#pragma endasm\n"
                             "while(1);\n}\n",
                         dir.file("a.hex"));
  EXPECT_EQ(o.result, -1);
  EXPECT_NE(o.message.find("C代码第7行: Error: <a>"), std::string::npos) << o.message;
  // The assembler reports positions in its own input file, which the user has never seen, so that
  // name has to give way to the C line.
  EXPECT_EQ(o.message.find("main.asm"), std::string::npos) << o.message;
}

// Bit variables and bdata share the 16 bytes of the bit-addressable area; the linker's layout
// says whether they met.
TEST(KeilBackend, BitVariablesThatReachTheBdataAreRefused) {
  std::string bits;
  // 90 bits need 12 bytes, 90 / 8 rounded up, and f takes 6 more. The 18 bytes together do not fit
  // into 16, though either group alone would.
  for (int i = 0; i < 90; ++i) bits += "bit b" + std::to_string(i) + ";\n";
  std::string uses;
  for (int i = 0; i < 90; ++i) uses += "b" + std::to_string(i) + "=P1_0;\n";
  const std::string text = kHead + bits + "unsigned char bdata f[6];\nsbit f0=f^0;\nvoid main(void){\n" +
                           uses + "f[0]=0; f0=1; while(1);\n}\n";
  TempFolder dir;
  BuildOutcome o = build(text, dir.file("b.hex"));
  EXPECT_EQ(o.result, -1) << o.message;
  EXPECT_NE(o.message.find("位变量和bdata变量合计超过位寻址区"), std::string::npos) << o.message;
  EXPECT_FALSE(file_exists(dir.file("b.hex")));
  // with fewer bit variables both fit
  size_t cut = text.find("bit b40;");
  // Dropping b40 to b89 leaves 40 bits in 5 bytes, and 5 + 6 = 11 bytes fit. The declarations here
  // and the assignments below have to be cut at the same number, or main would use bits that are
  // no longer declared.
  std::string fewer = text.substr(0, cut) + text.substr(text.find("unsigned char bdata"));
  size_t u = fewer.find("b40=P1_0;");
  fewer = fewer.substr(0, u) + fewer.substr(fewer.find("f[0]=0;"));
  BuildOutcome ok = build(fewer, dir.file("c.hex"));
  EXPECT_EQ(ok.result, 0) << ok.message;
}

// The code memory is that of the chip whose header the program includes; the message names
// both the program's size and the chip's.
TEST(KeilBackend, CodeSizeLimitFollowsTheChip) {
  // The table sizes lie around the capacities: 9000 is over 8192 but under 10240 and 61440, while
  // 10300 and 61500 exceed those two by the table alone.
  struct Limit {
    const char* header;
    int table_bytes;
    const char* refusal;  // nullptr: it builds
  };
  const Limit limits[] = {
      {"reg52.h", 9000, "超过了8052的程序存储器容量（8192字节）。"},
      {"REG51.H", 9000, "超过了8051的程序存储器容量（8192字节）。"},
      {"AT89X52.H", 9000, "超过了AT89C52/AT89S52的程序存储器容量（8192字节）。"},
      {"REGX52.H", 9000, "超过了8052的程序存储器容量（8192字节）。"},
      {"STC12C5A60S2.H", 9000, nullptr},
      {"STC12C5A60S2.H", 61500, "超过了STC12C5A60S2的程序存储器容量（61440字节）。"},
      {"STC15F2K60S2.H", 9000, nullptr},
      {"STC12C5410AD.H", 9000, nullptr},
      {"STC12C5410AD.H", 10300, "超过了STC12C5410AD的程序存储器容量（10240字节）。"},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(std::string(l.header) + " " + std::to_string(l.table_bytes));
    TempFolder dir;
    const std::string hex = dir.file("s.hex");
    // Only the first element is given a value, but the zeros after it take up code memory as well,
    // so table_bytes sets the program's size. The index is read from a port, so the compiler
    // cannot work out the element beforehand.
    BuildOutcome o = build(std::string("#include <") + l.header + ">\nunsigned char code big[" +
                               std::to_string(l.table_bytes) + "]={1};\n"
                               "void main(void){ P1=big[P2*40]; while(1); }\n",
                           hex);
    if (l.refusal == nullptr) {
      EXPECT_EQ(o.result, 0) << o.message;
      EXPECT_TRUE(file_exists(hex));
      continue;
    }
    EXPECT_EQ(o.result, -1) << o.message;
    EXPECT_EQ(o.message.rfind("编译失败：程序代码共", 0), 0u) << o.message;
    // strtol starts right behind the fixed prefix and stops at the first character that is no
    // digit, which yields the program size stated in the message.
    const long size = std::strtol(o.message.c_str() + std::strlen("编译失败：程序代码共"), nullptr, 10);
    // The exact size depends on the code SDCC generates, so it is only held to a range: more than
    // the table alone, and less than 1000 bytes above it.
    EXPECT_GT(size, l.table_bytes);
    EXPECT_LT(size, l.table_bytes + 1000);
    // The number just read is put back into the wanted text, so the program's size and the chip's
    // capacity have to stand together in one sentence.
    EXPECT_NE(o.message.find(std::to_string(size) + "字节，" + l.refusal), std::string::npos) << o.message;
    EXPECT_FALSE(file_exists(hex));
  }
}

// Warnings SDCC gives on code Keil builds silently never reach the user; those that do are said
// in Chinese.
TEST(KeilBackend, OnlyWarningsOfTheUsersOwnAreShownInChinese) {
  TempFolder dir;
  // The arguments 0x80+0x40 and 0x50<<1 are 192 and 160, which fit an unsigned char but not a
  // signed one. Together with the double and the branches that only break or continue, they are
  // ordinary Keil code that has to build with a count of zero.
  BuildOutcome quiet = build(kHead +
                                 "void write_com(unsigned char c) { P1 = c; }\n"
                                 "void I2CWrite(unsigned char c) { P2 = c; }\n"
                                 "double d = 1.5;\n"
                                 "void main(void)\n{\n"
                                 "unsigned char x = P3;\n"
                                 "write_com(0x80+0x40);\n"
                                 "I2CWrite(0x50<<1);\n"
                                 "TH1 = 256-(11059200/12/32)/9600;\n"
                                 "while (x) { if (P1) break; else continue; }\n"
                                 "P0 = (unsigned char)d;\n"
                                 "while(1);\n}\n",
                             dir.file("q.hex"));
  EXPECT_EQ(quiet.result, 0) << quiet.message;
  EXPECT_EQ(quiet.message.rfind("编译成功：0个错误，0个警告。", 0), 0u) << quiet.message;
  // Traces of the hidden warnings: a count of zero alone would not show that their text is gone as
  // well. EVELYN occurs in SDCC's remark on control flow changed by the optimizer.
  for (const char* hidden : {"158", "EVELYN", "double", "warning"})
    EXPECT_EQ(quiet.message.find(hidden), std::string::npos) << quiet.message;

  BuildOutcome shown = build(kHead + "void main(void)\n{\nunsigned char i;\nP1 = i;\nwhile(1);\n}\n",
                             dir.file("w.hex"));
  EXPECT_EQ(shown.result, 0) << shown.message;
  EXPECT_EQ(shown.message.rfind("编译成功：0个错误，1个警告。", 0), 0u) << shown.message;
  EXPECT_NE(shown.message.find("C代码第6行: 警告84: 局部变量i可能在赋值之前就被使用"), std::string::npos)
      << shown.message;
}

// SDCC's common errors reach the user in Chinese, on the user's line; a name an interrupt
// routine cannot see gets the hint about where variable blocks stand.
TEST(KeilBackend, CommonErrorsAreSaidInChinese) {
  const struct {
    const char* program;
    const char* said;
  } cases[] = {
      {"void t0(void) interrupt 1\n{\ncount++;\n}\nvoid main(void)\n{\nunsigned char count;\ncount = 0;\nwhile(1);\n}\n",
       "C代码第5行: 错误20: 找不到count的定义。如果count是“自定义变量”定义的变量：放在“系统初始化”之后的变量只属于主函数，"
       "中断函数和子函数不能使用，请把它放到“系统初始化”之前"},
      {"void main(void)\n{\nP1 = 1\nP2 = 2;\nwhile(1);\n}\n",
       "C代码第6行: 错误: 语法错误，在“P2”处，请检查这里或前面是否少了分号、括号，或有写错的字"},
      {"void main(void)\n{\nwhile(1) {\nP1 = 1;\n}\n", "错误: 语法错误，程序在结束之前缺少内容，可能少了右花括号}"},
      {"void f(unsigned char a) { P1 = a; }\nvoid main(void)\n{\nf(1, 2);\nwhile(1);\n}\n",
       "C代码第6行: 错误101: 函数调用的参数比函数声明的多"},
      {"unsigned char n;\nint n;\nvoid main(void)\n{\nwhile(1);\n}\n", "C代码第4行: 错误0: n重复定义，后一个定义被忽略"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    BuildOutcome o = build(kHead + c.program, dir.file("e.hex"));
    EXPECT_EQ(o.result, -1) << c.program;
    EXPECT_EQ(o.message.rfind("编译失败：", 0), 0u) << o.message;
    EXPECT_NE(o.message.find(c.said), std::string::npos) << o.message;
    // The leading space makes this look for the word in SDCC's untranslated lines, which put it
    // after the file position.
    EXPECT_EQ(o.message.find(" error"), std::string::npos) << o.message;
  }
}

// With an interrupt routine every static object is volatile; handing such objects to library
// functions and the program's own, which take plain pointers, costs no warning, as under Keil.
TEST(KeilBackend, ObjectsMadeVolatileBringNoWarnings) {
  TempFolder dir;
  // The interrupt routine t0 has to stay, as it is what makes the objects volatile. The calls
  // cover global arrays, an xdata array, a struct reached through a pointer, a local static and an
  // int passed by address, and t = s covers the copy of a whole struct.
  BuildOutcome o = build(kHead +
                             "#include <stdio.h>\n#include <string.h>\n"
                             "unsigned char buf[8]; char line[12]; unsigned char xdata xb[16];\n"
                             "struct S { char a; int b; } s, t, *sp = &s;\n"
                             "unsigned char *bp = buf; int n;\n"
                             "void fill(unsigned char *p, unsigned char k) { while (k--) *p++ = 0; }\n"
                             "void take(int *v) { *v = 0; }\n"
                             "void t0(void) interrupt 1 { buf[0]++; }\n"
                             "void main(void)\n{\n"
                             "  static unsigned char count;\n"
                             "  strcpy(line, \"ab\"); memset(buf, 0, sizeof buf); sprintf(xb, \"%d\", 3);\n"
                             "  memcpy(&t, sp, sizeof t); t = s; fill(buf, 3); fill(bp, 1); take(&n);\n"
                             "  count = strlen(line) + buf[1] + xb[0];\n"
                             "  P1 = count;\n"
                             "  while(1);\n}\n",
                         dir.file("v.hex"));
  EXPECT_EQ(o.result, 0) << o.message;
  EXPECT_EQ(o.message.rfind("编译成功：0个错误，0个警告。", 0), 0u) << o.message;
}

// A program without an interrupt routine is built with SDCC's plain options, without the
// reentrant int/long routines: its HEX is the one those options give, byte for byte.
TEST(KeilBackend, ProgramWithoutInterruptsIsBuiltWithThePlainOptions) {
  // Division, remainder and multiplication on both int and long call the library routines that
  // exist in a plain and a reentrant form, so the choice between them shows in the HEX.
  const std::string program = kHead +
                              "unsigned int a = 60000; unsigned long l = 1000000;\n"
                              "void main(void)\n{\n  unsigned char i;\n"
                              "  for (i = 1; i < 20; i++) { P1 = a / i + a % i + a * i; P2 = l / i + l % i + l * i; }\n"
                              "  while(1);\n}\n";
  TempFolder dir;
  BuildOutcome o = build(program, dir.file("ours.hex"));
  ASSERT_EQ(o.result, 0) << o.message;
  // From here on the build is repeated by hand: the same translation, with the compatibility
  // headers beside it so that -I. finds them.
  write_file(dir.file("main.c"), brivale::keil::to_sdcc(program));
  for (const brivale::keil::HeaderFile& h : brivale::keil::compat_headers()) write_file(dir.file(h.name), h.text);
  // Compiles main.c with the common options and the extra ones given, then packs the result with
  // packihx and returns the text. The name keeps the outputs of the two runs apart in the shared
  // folder.
  auto hex_with = [&](std::vector<std::string> options, const std::string& name) {
    std::vector<std::string> argv = {brivale::proc::find_program("sdcc"), "-mmcs51", "--model-small", "--code-size", "65536",
                                     "--iram-size", "256", "--fsigned-char", "-I.", "-o", name + ".ihx"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("main.c");
    brivale::proc::RunResult cc = brivale::proc::run_program(argv, dir.path(), 60000);
    EXPECT_EQ(cc.exit_code, 0) << cc.output;
    brivale::proc::run_program({brivale::proc::find_program("packihx"), name + ".ihx"}, dir.path(), 60000, dir.file(name + ".hex"));
    return read_file(dir.file(name + ".hex"));
  };
  const std::string plain = hex_with({}, "plain");
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(read_file(dir.file("ours.hex")), plain);
  // The control for the comparison above: if the reentrant option left this program's HEX
  // unchanged, equality with the plain one would prove nothing.
  EXPECT_NE(hex_with({"--int-long-reent"}, "reent"), plain) << "the program does not tell the routines apart";
}

// The byte-order warning counts with the others and names its line.
TEST(KeilBackend, ByteAccessToAnIntIsWarnedOf) {
  TempFolder dir;
  // SDCC stores the low byte of an int first and Keil the high byte, so this line puts 0x34 on P1
  // where Keil gives 0x12. The code is legal and still builds, which is why the outcome is a
  // warning and not a refusal.
  BuildOutcome o = build(kHead + "unsigned int v = 0x1234;\nvoid main(void)\n{\nP1 = *((unsigned char *)&v);\nwhile(1);\n}\n",
                         dir.file("b.hex"));
  EXPECT_EQ(o.result, 0) << o.message;
  EXPECT_EQ(o.message.rfind("编译成功：0个错误，1个警告。", 0), 0u) << o.message;
  EXPECT_NE(o.message.find("C代码第6行: 警告: 把多字节变量“v”的地址当作字节指针"), std::string::npos) << o.message;
}

}  // namespace

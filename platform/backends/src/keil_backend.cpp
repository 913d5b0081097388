// The 8051 C back end: Keil-dialect C text in, HEX image out, through SDCC and packihx.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

#include "backend_common.h"
#include "fs_name.h"
#include "backends.h"
#include "child_process.h"
#include "keil_dialect.h"
#include "keil_messages.h"

namespace fs = std::filesystem;

namespace brivale::backends {
namespace {

constexpr const char* kInstalledSdcc = "/usr/bin/sdcc";
constexpr const char* kSourceName = "main.c";

// The 8052 with 256 bytes of internal RAM; the code memory is checked against the chip
// afterwards, so the linker takes all 64 KB the 8051 can address. Keil's plain char is signed;
// SDCC's is unsigned unless told.
const std::vector<std::string> kTargetOptions = {"-mmcs51", "--model-small"};
const std::vector<std::string> kProgramOptions = {"--code-size", "65536", "--iram-size", "256",
                                                  "--fsigned-char"};

// Keil's int and long support routines keep nothing in fixed memory, so an interrupt that
// divides cannot spoil a division in main: SDCC's reentrant ones (passed on the stack) do the
// same, at a cost in time and stack that only a program with an interrupt routine pays.
const std::vector<std::string> kReentrantOptions = {"--int-long-reent"};

// Warnings on code Keil builds silently: a constant that fits the byte it goes to (SDCC warns
// for 0x80+0x40 into an unsigned char), double taken as float, and the optimizer's note on
// changed jumps.
const std::vector<std::string> kQuietWarnings = {"--disable-warning", "158", "--disable-warning",
                                                 "93", "--disable-warning", "110"};

// The libraries, in SDCC's order, with the int and long support from the reentrant set.
const std::vector<std::string> kReentrantLibraries = {"small/mcs51.lib", "small/libsdcc.lib",
                                                      "small-stack-auto/libint.lib",
                                                      "small-stack-auto/liblong.lib",
                                                      "small/libfloat.lib"};

// SDCC's library folder beside the sdcc in use, else the installed one.
std::string library_folder(const std::string& sdcc) {
  const std::string beside = fs::path(sdcc).parent_path().parent_path() / "share/sdcc/lib";
  if (fsname::is_file(beside + "/small/libsdcc.lib")) return beside;
  return "/usr/share/sdcc/lib";
}

// "Undefined Global '__mulint_PARM_2' referenced by module 'atoi'": a library function built
// for the support routines with fixed parameters; it is built again from its source.
std::set<std::string> fixed_parameter_modules(const std::string& output) {
  static const std::regex re(
      "Undefined Global '__(mul|div|mod)[su]?(int|long)_PARM_2' referenced by module '([A-Za-z0-9_]+)'");
  std::set<std::string> modules;
  for (std::sregex_iterator it(output.begin(), output.end(), re), end; it != end; ++it)
    modules.insert((*it)[3].str());
  return modules;
}

// The code memory a HEX image fills: the end of its highest record, from address 0.
long code_end(const std::string& ihx) {
  long end = 0;
  std::stringstream lines(ihx);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() < 11 || line[0] != ':' || line.substr(7, 2) != "00") continue;
    const long count = std::strtol(line.substr(1, 2).c_str(), nullptr, 16);
    const long address = std::strtol(line.substr(3, 4).c_str(), nullptr, 16);
    end = std::max(end, address + count);
  }
  return end;
}

bool executable(const std::string& path) {
  return !path.empty() && fsname::is_file(path) && fsname::access(path, X_OK) == 0;
}

std::string installed_sdcc() {
  if (executable(kInstalledSdcc)) return kInstalledSdcc;
  std::string found = proc::find_program("sdcc");
  return found.empty() ? kInstalledSdcc : found;
}

bool windows_path(const std::string& s) {
  return fsname::forward_slashes(s) != s ||
         (s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':');
}

// packihx beside the sdcc in use, else the installed one.
std::string packihx_for(const std::string& sdcc) {
  std::string beside = fs::path(sdcc).parent_path() / "packihx";
  if (executable(beside)) return beside;
  std::string found = proc::find_program("packihx");
  return found.empty() ? "/usr/bin/packihx" : found;
}

struct TempDir {
  std::string path;
  TempDir() {
    std::string base = fsname::getenv("TMPDIR").value_or("");
    std::string tmpl = (base.empty() ? std::string("/tmp") : base) + "/brivale-sdcc-XXXXXX";
    if (fsname::mkdtemp(tmpl) == 0) path = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(fsname::path(path), ec);
  }
};

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(fsname::path(path), std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

std::string read_file(const std::string& path) {
  std::ifstream f(fsname::path(path), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// bdata variables lie at the top of the bit-addressable area; SDCC's data starts above it.
constexpr int kBitAreaEnd = 0x30;
const std::string kBitAreaFull = "编译失败：位变量和bdata变量合计超过位寻址区（0x20～0x2F）的16个字节。";

std::string hex_text(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// The first byte above SDCC's bit variables, from the linker's map (0x20 when there are none).
int bit_bytes_end(const std::string& map) {
  static const std::regex start_re("([0-9A-Fa-f]+)\\s+s_BSEG_BYTES\\b");
  static const std::regex length_re("([0-9A-Fa-f]+)\\s+l_BSEG_BYTES\\b");
  std::smatch s, l;
  if (!std::regex_search(map, s, start_re) || !std::regex_search(map, l, length_re)) return 0x20;
  return static_cast<int>(std::stol(s[1].str(), nullptr, 16) + std::stol(l[1].str(), nullptr, 16));
}

struct Counts {
  int errors = 0;
  int warnings = 0;
};

bool ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// `word` (lower case) in `line` in any case, with no letter either side of it.
bool has_word(std::string_view line, std::string_view word) {
  for (size_t at = 0; at + word.size() <= line.size(); ++at) {
    size_t k = 0;
    while (k < word.size() && ascii_lower(line[at + k]) == word[k]) ++k;
    if (k == word.size() && (at == 0 || !ascii_letter(line[at - 1])) &&
        (at + k == line.size() || !ascii_letter(line[at + k])))
      return true;
  }
  return false;
}

// A line of the compiler's that names a warning is one; else one that names an error is one.
void count_line(Counts& c, std::string_view line) {
  if (has_word(line, "warning")) ++c.warnings;
  else if (has_word(line, "error")) ++c.errors;
}

// Counts every line of a run as it streams: what the message keeps of a long output is too little.
proc::LineObserver counter(Counts& c) {
  return [&c](std::string_view line) { count_line(c, line); };
}

// Compiler messages with the private folder taken out and the source file named the way the
// user knows it: "C代码第12行: error 20: ...".
std::string user_facing(std::string output, const std::string& dir) {
  for (size_t p; (p = output.find(dir + "/")) != std::string::npos;) output.erase(p, dir.size() + 1);
  static const std::regex source_line("(^|\\n)(\\./)?main\\.c:([0-9]+):([0-9]+:)?");
  output = std::regex_replace(output, source_line, "$1C代码第$3行:");
  static const std::regex header_line("(^|\\n)\\./([A-Za-z0-9_]+\\.h):");
  output = std::regex_replace(output, header_line, "$1$2:");
  return output;
}

std::string counts_text(const Counts& c) {
  return std::to_string(c.errors) + "个错误，" + std::to_string(c.warnings) + "个警告";
}

// "超过了STC12C5A60S2的程序存储器容量（61440字节）。"
std::string code_limit_text(const keil::Translation& t) {
  return "超过了" + t.chip + "的程序存储器容量（" + std::to_string(t.code_bytes) + "字节）。";
}

struct Build {
  bool ok = false;
  std::string summary;
  std::string details;
};

const std::string kNoHex = "没有写入HEX文件。";

// The SDCC in use and the options a program is built with.
struct Toolchain {
  std::string sdcc;
  std::string lib;         // SDCC's library folder
  bool reentrant = false;  // the program has an interrupt routine

  std::vector<std::string> target() const {
    std::vector<std::string> argv = {sdcc};
    argv.insert(argv.end(), kTargetOptions.begin(), kTargetOptions.end());
    if (reentrant) argv.insert(argv.end(), kReentrantOptions.begin(), kReentrantOptions.end());
    return argv;
  }
  std::vector<std::string> program() const {
    std::vector<std::string> argv = target();
    argv.insert(argv.end(), kProgramOptions.begin(), kProgramOptions.end());
    if (reentrant) argv.push_back("--nostdlib");
    return argv;
  }
  // Named on the link line: the reentrant set; otherwise SDCC takes its own.
  std::vector<std::string> libraries() const {
    std::vector<std::string> paths;
    if (reentrant)
      for (const std::string& l : kReentrantLibraries) paths.push_back(lib + "/" + l);
    return paths;
  }
};

// Library functions built again from SDCC's sources where the installed ones do not fit: printf
// with floats, and those calling the support routines with fixed parameters.
class LibraryRebuild {
 public:
  LibraryRebuild(const Toolchain& tools, std::string dir) : tools_(tools), dir_(std::move(dir)) {}

  bool build(const std::string& module, bool floats) {
    const std::string source = tools_.lib + "/src/" + module + ".c";
    if (!fsname::is_file(source)) return false;
    std::vector<std::string> argv = tools_.target();
    argv.insert(argv.begin() + 1, "-c");
    if (floats) argv.push_back("-DUSE_FLOATS=1");
    argv.insert(argv.end(), {"-o", module + ".rel", source});
    proc::RunResult r = proc::run_program(argv, dir_, time_limit_ms());
    tried_.insert(module);
    if (!r.started || r.timed_out || r.signal != 0 || r.exit_code != 0) {
      output_ += r.output;
      return false;
    }
    objects_.push_back(module + ".rel");
    return true;
  }
  bool tried(const std::string& module) const { return tried_.count(module) > 0; }
  const std::vector<std::string>& objects() const { return objects_; }
  const std::string& output() const { return output_; }  // of the builds that failed

 private:
  const Toolchain& tools_;
  std::string dir_;
  std::vector<std::string> objects_;
  std::set<std::string> tried_;
  std::string output_;
};

struct Compiled {
  proc::RunResult run;          // the compiler's, then the last link's
  Counts counts;                // of the whole output of those two runs, not only what was kept
  std::set<std::string> unfit;  // library functions still built for the other routines
};

// Compiled once; linked again only when library functions had to be rebuilt.
Compiled compile_and_link(const Toolchain& tools, const keil::Translation& translation,
                          const std::string& dir, LibraryRebuild& rebuild) {
  std::vector<std::string> compile = tools.program();
  compile.insert(compile.end(), kQuietWarnings.begin(), kQuietWarnings.end());
  compile.insert(compile.end(), {"-I.", "-c", "-o", "main.rel", kSourceName});
  Compiled c;
  c.run = proc::run_program(compile, dir, time_limit_ms(), {}, counter(c.counts));
  proc::RunResult& cc = c.run;
  for (int round = 0; cc.started && !cc.timed_out && cc.signal == 0 && cc.exit_code == 0; ++round) {
    std::vector<std::string> argv = tools.program();
    argv.insert(argv.end(), {"-o", "main.ihx", "main.rel"});
    if (translation.bdata_bytes > 0) argv.push_back("-Wl-bBSEG=" + hex_text(translation.bdata_bytes * 8));
    argv.insert(argv.end(), rebuild.objects().begin(), rebuild.objects().end());
    for (const std::string& l : tools.libraries()) argv.push_back(l);
    Counts link_counts;
    proc::RunResult link = proc::run_program(argv, dir, time_limit_ms(), {}, counter(link_counts));
    c.unfit = fixed_parameter_modules(link.output);
    bool again = false;
    for (const std::string& module : c.unfit)
      if (round < 2 && !rebuild.tried(module)) again = rebuild.build(module, false) || again;
    if (again) continue;
    cc.output += link.output;
    c.counts.errors += link_counts.errors;
    c.counts.warnings += link_counts.warnings;
    cc.started = link.started;
    cc.timed_out = link.timed_out;
    cc.flooded = link.flooded;
    cc.signal = link.signal;
    cc.exit_code = link.exit_code;
    break;
  }
  return c;
}

// Why the compiler did not finish its run, or empty when it did.
std::string run_failure(const proc::RunResult& cc, const std::string& sdcc) {
  if (!cc.started) return "编译失败：无法运行SDCC编译器“" + sdcc + "”。";
  if (cc.timed_out) return "编译失败：编译器运行超过" + limit_seconds_text() + "秒，已被停止。";
  if (cc.flooded) return "编译失败：编译器的输出超过" + output_stop_text() + "，已被停止。";
  if (cc.signal != 0)
    return "编译失败：SDCC编译器在编译中异常终止，" + signal_text(cc.signal) +
           "，没有完成编译。程序很大或很复杂时可能出现这种情况，请减少控件后再试。";
  return {};
}

// Why the finished run gave no image, from what the compiler and linker said; empty when it
// gave one.
std::string output_failure(const proc::RunResult& cc, const Counts& counts,
                           const keil::Translation& translation, bool said_something) {
  if (cc.output.find("Insufficient ROM/EPROM/FLASH memory") != std::string::npos)
    return "编译失败：程序代码超过了64KB，" + code_limit_text(translation);
  if (cc.output.find("internal RAM for area BSEG_BYTES") != std::string::npos) return kBitAreaFull;
  if (cc.output.find("consecutive bytes in internal RAM") != std::string::npos)
    return "编译失败：内部RAM（256字节）放不下程序的全部变量" +
           std::string(translation.bdata_bytes > 0
                           ? "（其中bdata变量占位寻址区的" + std::to_string(translation.bdata_bytes) + "个字节）"
                           : "") +
           "，请减少全局变量或改用xdata。";
  if (cc.exit_code != 0 && counts.errors == 0)
    return "编译失败：SDCC编译器返回" + std::to_string(cc.exit_code) +
           (said_something ? "，详见下面的编译器输出。" : "，没有输出任何信息。");
  if (cc.exit_code != 0) return "编译失败：" + counts_text(counts) + "。";
  return {};
}

// Why the image the linker wrote does not fit the chip, or empty when it fits.
std::string image_failure(const std::string& dir, const keil::Translation& translation) {
  const std::string ihx = dir + "/main.ihx";
  if (!fsname::is_file(ihx)) return "编译失败：SDCC编译器没有产生机器码文件。";
  if (translation.bdata_bytes > 0 && bit_bytes_end(read_file(dir + "/main.map")) > kBitAreaEnd)
    return kBitAreaFull;
  const long code = code_end(read_file(ihx));
  if (code > translation.code_bytes)
    return "编译失败：程序代码共" + std::to_string(code) + "字节，" + code_limit_text(translation);
  return {};
}

// The program translated and written into the build folder with the headers it includes;
// false with b's summary and details filled when it cannot be built.
bool write_sources(const std::string& dir, const keil::Translation& translation, Build& b) {
  if (!translation.refusals.empty()) {
    for (const keil::Refusal& r : translation.refusals) b.details += keil::refusal_message(r) + "\n";
    b.summary = "编译失败：" + counts_text({static_cast<int>(translation.refusals.size()), 0}) + "。";
    return false;
  }
  bool files_ok = write_file(dir + "/" + kSourceName, translation.text);
  for (const keil::HeaderFile& h : keil::compat_headers())
    files_ok = write_file(dir + "/" + h.name, h.text) && files_ok;
  if (!files_ok) b.summary = "编译失败：无法写入临时编译目录。";
  return files_ok;
}

Build build_hex(const std::string& sdcc, const std::string& c_text, const std::string& hex_path) {
  Build b;
  if (!executable(sdcc)) {
    b.summary = "编译失败：没有找到SDCC编译器“" + sdcc + "”，请在编译器设置中选择sdcc程序。" + kNoHex;
    return b;
  }
  TempDir dir;
  if (dir.path.empty()) {
    b.summary = "编译失败：无法建立临时编译目录。" + kNoHex;
    return b;
  }
  const keil::Translation translation = keil::translate(c_text);
  if (!write_sources(dir.path, translation, b)) {
    b.summary += kNoHex;
    return b;
  }
  const Toolchain tools{sdcc, library_folder(sdcc), translation.interrupts};
  for (const std::string& l : tools.libraries())
    if (!fsname::is_file(l)) {
      b.summary = "编译失败：没有找到SDCC的库文件“" + l + "”，请检查SDCC的安装。" + kNoHex;
      return b;
    }
  const std::string dir_name = fsname::to_fs(dir.path).value_or(dir.path);  // as the compiler prints it
  LibraryRebuild rebuild(tools, dir.path);
  if (translation.float_printf && !rebuild.build("printf_large", true)) {
    b.details = user_facing(rebuild.output(), dir_name);
    b.summary = "编译失败：无法从SDCC的库源文件生成能输出浮点数的printf。" + kNoHex;
    return b;
  }

  const Compiled compiled = compile_and_link(tools, translation, dir.path, rebuild);
  for (const keil::Refusal& d : translation.dropped) b.details += keil::dropped_message(d) + "\n";
  b.details += keil::explain_messages(user_facing(
      keil::asm_lines_to_c_lines(compiled.run.output, read_file(dir.path + "/main.asm")), dir_name));
  Counts counts = compiled.counts;
  counts.warnings += static_cast<int>(translation.dropped.size());
  std::string why = run_failure(compiled.run, sdcc);
  if (why.empty() && !compiled.unfit.empty()) {
    b.details += user_facing(rebuild.output(), dir_name);
    why = "编译失败：SDCC的库函数“" + *compiled.unfit.begin() +
          "”无法改用可重入的整数运算重新生成（库源文件缺少或无法编译）。";
  }
  if (why.empty()) why = output_failure(compiled.run, counts, translation, !b.details.empty());
  if (why.empty()) why = image_failure(dir.path, translation);
  if (!why.empty()) {
    b.summary = why + kNoHex;
    return b;
  }

  const std::string packed = dir.path + "/main.hex";
  proc::RunResult pack =
      proc::run_program({packihx_for(sdcc), "main.ihx"}, dir.path, time_limit_ms(), packed);
  std::string hex = read_file(packed);
  if (!pack.started || pack.timed_out || pack.exit_code != 0 || hex.empty()) {
    b.details += user_facing(pack.output, dir_name);
    b.summary = "编译失败：HEX文件打包失败。" + kNoHex;
    return b;
  }
  why = write_file_atomically(hex_path, hex);
  if (!why.empty()) {
    b.summary = "编译成功，但HEX文件“" + hex_path + "”无法写入（" + why + "）。" + kNoHex;
    return b;
  }
  b.ok = true;
  b.summary = "编译成功：" + counts_text(counts) + "。HEX文件已写入：" + hex_path;
  return b;
}

}  // namespace

std::string sdcc_program(const std::string& setting) {
  std::string s = setting;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(0, 1);
  if (s.empty() || windows_path(s)) return installed_sdcc();
  if (fsname::is_dir(s)) return fsname::forward_slashes(s) + "/sdcc";
  return s;
}

}  // namespace brivale::backends

extern "C" int Zelkor_genarate_code(const char* compiler, const char* c_text, const char* hex_path,
                                    int* status, char* msg, int msg_size) {
  using namespace brivale::backends;
  if (hex_path == nullptr || *hex_path == '\0')
    return finish(false, "编译失败：没有指定HEX文件路径。没有写入HEX文件。", status, msg, msg_size);
  Build b = build_hex(sdcc_program(compiler ? compiler : ""), c_text ? c_text : "", hex_path);
  std::string message = b.summary + "\n";
  if (!b.details.empty()) message += "\n" + b.details;
  return finish(b.ok, message, status, msg, msg_size);
}

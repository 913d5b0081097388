// The external-compiler back end: the C text becomes the main file in the compiler program's
// folder, and the program runs there.
#include <filesystem>
#include <unistd.h>

#include "backend_common.h"
#include "fs_name.h"
#include "backends.h"
#include "child_process.h"

namespace fs = std::filesystem;

namespace brivale::backends {
namespace {

// A plain file name: it must not lead out of the compiler's folder.
bool plain_file_name(const std::string& name) {
  return !name.empty() && fsname::forward_slashes(name).find('/') == std::string::npos &&
         name.find("..") == std::string::npos &&
         name != ".";
}

// The compiler writes names in the system's UTF-8, and may quote the GBK source: each line that
// is UTF-8 GBK can hold is turned into GBK for the message, any other stays as it came.
std::string gbk_output(const std::string& output) {
  std::string out;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    end = end == std::string::npos ? output.size() : end + 1;
    const std::string line = output.substr(start, end - start);
    out += fsname::from_fs(line).value_or(line);
    start = end;
  }
  return out;
}

struct Outcome {
  bool ok = false;
  std::string message;
};

Outcome run_external(const std::string& compiler, const std::string& main_file,
                     const std::string& c_text) {
  if (!plain_file_name(main_file))
    return {false, "外部编译失败：主程序文件名“" + main_file +
                       "”不合法，只能是一个文件名，不能含有路径。"};
  if (compiler.empty() || !fsname::is_file(compiler))
    return {false, "外部编译失败：没有找到扩展编译器“" + compiler + "”。"};
  if (fsname::access(compiler, X_OK) != 0)
    return {false, "外部编译失败：扩展编译器“" + compiler + "”不是可执行程序。"};

  // GBK with "/": a relative name is taken from the current folder.
  fs::path program(fsname::forward_slashes(compiler));
  if (program.is_relative()) program = fs::path(fsname::current_dir().value_or(".")) / program;
  program = program.lexically_normal();
  const std::string folder = program.parent_path().string();
  const std::string main_path = (program.parent_path() / main_file).string();
  std::string why = write_file_atomically(main_path, c_text);
  if (!why.empty())
    return {false, "外部编译失败：无法写入主程序文件“" + main_path + "”（" + why + "）。"};

  proc::RunResult r = proc::run_program({program.string(), main_file}, folder, time_limit_ms());
  if (!r.started)
    return {false, "外部编译失败：无法运行扩展编译器“" + compiler + "”（" + r.output + "）。"};
  std::string head;
  if (r.timed_out)
    head = "外部编译失败：扩展编译器运行超过" + limit_seconds_text() + "秒，已被停止。";
  else if (r.flooded)
    head = "外部编译失败：扩展编译器的输出超过" + output_stop_text() + "，已被停止。";
  else if (r.signal != 0)
    head = "外部编译失败：扩展编译器异常终止，" + signal_text(r.signal) + "。";
  else if (r.exit_code != 0)
    head = "外部编译失败：扩展编译器返回" + std::to_string(r.exit_code) + "。";
  else
    head = "外部编译完成：扩展编译器返回0。";
  head += "主程序文件：" + main_path + "\n";
  if (!r.output.empty()) head += "\n" + gbk_output(r.output);
  return {!r.timed_out && !r.flooded && r.signal == 0 && r.exit_code == 0, head};
}

}  // namespace
}  // namespace brivale::backends

extern "C" int Zelkor_extern_compiler(const char* compiler, const char* main_file, int* status,
                                      const char* c_text, char* msg, int msg_size) {
  using namespace brivale::backends;
  Outcome o = run_external(compiler ? compiler : "", main_file ? main_file : "",
                           c_text ? c_text : "");
  return finish(o.ok, o.message, status, msg, msg_size);
}

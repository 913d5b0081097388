// Generation of a 10,000-block project, beside the 8051 compiler's time on the same C text: the
// generation should take under 5% of the compile.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "codegen/back_end_call.h"
#include "codegen/generation.h"
#include "ini.h"
#include "ini_access.h"
#include "project_file.h"

namespace {

void put(IniText store, const std::string& section, const char* item, const std::string& value) {
  Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item, value.c_str());
}

// A counter and the system block, then 10,000 blocks of IF structures of two statements, all inside main: about
// 58,000 characters of C, within the 99,999 that a C text may hold.
IniText large_project() {
  IniText store = Ini_New(1);
  const char* const kinds[][2] = {{"13", "if(n){"}, {"5", "n++"}, {"5", "n--"}, {"14", "}"}};
  constexpr int blocks = 2 + 10000;
  const std::string first = std::to_string(zelkor_block_section(0)), second = std::to_string(zelkor_block_section(1));
  put(store, first, "zelkor_control_NO", "2");
  put(store, first, "zelkor_parameter_1", "unsigned char");
  put(store, first, "zelkor_parameter_2", "n");
  put(store, first, "zelkor_parameter_3", "0");
  put(store, second, "zelkor_control_NO", "1");
  for (int i = 2; i < blocks; ++i) {
    const std::string section = std::to_string(zelkor_block_section(i));
    const auto& kind = kinds[(i - 2) % 4];
    put(store, section, "zelkor_control_NO", kind[0]);
    put(store, section, "zelkor_parameter_1", kind[1]);
    for (int n = 2; n <= 5; ++n) put(store, section, ("zelkor_parameter_" + std::to_string(n)).c_str(), "0");
  }
  put(store, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", std::to_string(blocks));
  put(store, "zelkor_init_config_programme_source", "zelkor_parameter_1", "1");
  return store;
}

IniText templates() {
  IniText store = Ini_New(1);
  put(store, "1", "zelkor_control_name", "\nvoid main(void)\n{\n");
  return store;
}

void Generate10000Blocks(benchmark::State& state) {
  IniText project = large_project();
  IniText settings = templates();
  for (auto _ : state) {
    codegen::Generation g = codegen::generate_c({project, settings, "/nonexistent"});
    if (!g.ok) state.SkipWithError(g.messages.c_str());
    benchmark::DoNotOptimize(g.c_text.data());
  }
  Ini_Dispose(project);
  Ini_Dispose(settings);
}
BENCHMARK(Generate10000Blocks)->Unit(benchmark::kMillisecond);

void CompileTheSameText(benchmark::State& state) {
  IniText project = large_project();
  IniText settings = templates();
  const codegen::Generation g = codegen::generate_c({project, settings, "/nonexistent"});
  Ini_Dispose(project);
  Ini_Dispose(settings);
  const std::string hex =
      std::filesystem::temp_directory_path() / ("codegen-bench-" + std::to_string(::getpid()) + ".hex");
  for (auto _ : state) {
    // The text is far larger than an 8052 holds: the compiler's time counts, not its verdict.
    const std::string message = codegen::run_back_end({}, g.c_text, hex);
    benchmark::DoNotOptimize(message.data());
  }
  std::filesystem::remove(hex);
}
BENCHMARK(CompileTheSameText)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

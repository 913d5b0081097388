// Speed of the block column on a large program: opening a project of 2,000 blocks (file read,
// buttons, list) and deleting and inserting at the top of its column.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "block_column.h"
#include "blocks/block_types.h"
#include "blocks/edit_modes.h"
#include "brivale_uir.h"
#include "column_store.h"
#include "column_text.h"
#include "ini_access.h"
#include "program_list.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"
#include "store/files/project_files.h"

namespace {

constexpr int program_blocks = 2000;

// Plain blocks with a few nested structures, each with a comment.
std::string write_program() {
  const int pattern[] = {13, 11, 21, 5, 22, 14, 2, 23, 3, 12};
  IniText store = Ini_New(1);
  for (int i = 0; i < program_blocks; ++i) {
    const blocks::BlockType* type = blocks::find_block_type(pattern[i % std::size(pattern)]);
    const std::string section = std::to_string(column::block_section(i));
    for (const blocks::Item& item : blocks::new_block_section_items(*type, 100 + i))
      column::write_item(store, section, item.name.c_str(), item.value);
    column::write_item(store, section, blocks::comment_item, "注释" + std::to_string(i));
  }
  column::write_item(store, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", std::to_string(program_blocks));
  Zelkor_SetFileSystemVersion(store);
  const std::string path = (std::filesystem::temp_directory_path() / "column_bench.vlx").string();
  Ini_WriteToFile(store, path.c_str());
  Ini_Dispose(store);
  return path;
}

const std::string& program_file() {
  static const std::string path = [] {
    rt_test::start();
    load_all_panels();
    DisplayPanel(panel_handle(controlpan_id));
    return write_program();
  }();
  return path;
}

void fresh_panel() {
  DiscardPanel(panel_handle(FRONPAN));
  const int panel = LoadPanel(0, "brivale.uir", FRONPAN);
  set_panel_handle(FRONPAN, panel);
  DisplayPanel(panel);
  rt_test::processEvents();
  next_block_top = column::first_block_top;
  block_left = column::column_left;
  if (project_store) Ini_Dispose(project_store);
  project_store = nullptr;
}

void open_program() {
  std::strcpy(project_path, program_file().c_str());
  project_store = Ini_New(1);
  Ini_ReadFromFile(project_store, project_path);
  zelkor_rebuild_block_column(0);
  rt_test::processEvents();
}

void BM_OpenProject(benchmark::State& state) {
  program_file();
  for (auto _ : state) {
    state.PauseTiming();
    fresh_panel();
    state.ResumeTiming();
    open_program();
  }
  state.counters["blocks"] = program_blocks;
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(5);

// The parts of opening that do not make buttons: reading the file, and the program list.
void BM_ReadProjectFile(benchmark::State& state) {
  program_file();
  for (auto _ : state) {
    IniText store = Ini_New(1);
    Ini_ReadFromFile(store, program_file().c_str());
    Ini_Dispose(store);
  }
}
BENCHMARK(BM_ReadProjectFile)->Unit(benchmark::kMillisecond);

void BM_RefreshList(benchmark::State& state) {
  program_file();
  fresh_panel();
  open_program();
  for (auto _ : state) {
    zelkor_refresh_ctrl_list();
    rt_test::processEvents();
  }
}
BENCHMARK(BM_RefreshList)->Unit(benchmark::kMillisecond);

int first_button() { return column::stored_control_id(project_store, column::first_block_section); }

void BM_DeleteTopBlock(benchmark::State& state) {
  program_file();
  fresh_panel();
  open_program();
  for (auto _ : state) {
    SetCtrlVal(panel_handle(controlpan_id), 38, 1);
    rt_test::answerMessageBox(IDYES);
    rt_test::click(panel_handle(FRONPAN), first_button());
    rt_test::processEvents();
  }
  state.counters["blocks_left"] = column::strict_block_count(project_store);
}
BENCHMARK(BM_DeleteTopBlock)->Unit(benchmark::kMillisecond)->Iterations(20);

// Insert after the first block, then place an A/D initialisation block into the slot.
void BM_InsertAfterTopBlock(benchmark::State& state) {
  program_file();
  fresh_panel();
  open_program();
  for (auto _ : state) {
    SetCtrlVal(panel_handle(controlpan_id), 39, 1);
    rt_test::answerMessageBox(IDYES);
    rt_test::click(panel_handle(FRONPAN), first_button());
    rt_test::click(panel_handle(controlpan_id), BTN_AD_INIT);
    rt_test::processEvents();
  }
  state.counters["blocks"] = column::strict_block_count(project_store);
}
BENCHMARK(BM_InsertAfterTopBlock)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

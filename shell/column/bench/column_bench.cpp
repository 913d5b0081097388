// Speed of the block column on large programs of 2,000, 20,000 and 99,999 blocks: opening a
// project (file read, buttons, list), deleting and inserting at the top of its column, copying and
// pasting 1,000 blocks, and saving; beside it, in the same run, plain Qt making as many icon tool
// buttons with tool tips in a scrolled panel. The ratios of opening to that baseline are printed
// at the end.
//
// Each measurement opens its own copy of its program first and checks afterwards that every timed
// edit took place (a refused click takes no time and would pass for a fast edit): the counters
// say how many blocks each one deleted, inserted, copied or pasted. Insert at the largest size
// runs on 99,997 blocks, so that both of its inserts are real ones that fill the column to
// 99,999; copy and paste run on 98,999, so that the paste fills it.
//
// Run it offscreen and on an X server (QT_QPA_PLATFORM unset, `xvfb-run -a brivale_column_bench`):
// the offscreen platform hides what a window system costs. Everything it writes (programs, their
// copies, the clipboard file) goes into a scratch program folder that is removed at the end.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QScrollArea>
#include <QToolButton>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "block_column.h"
#include "blocks/block_types.h"
#include "blocks/edit_modes.h"
#include "brivale_uir.h"
#include "column_store.h"
#include "column_text.h"
#include "fs_name.h"
#include "ini_access.h"
#include "program_list.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"
#include "shell/paste/block_clipboard.h"
#include "shell/paste/paste.h"
#include "shell/files/project_files.h"

namespace {

constexpr int copied_blocks = 1000;
const int type_pattern[] = {13, 11, 21, 5, 22, 14, 2, 23, 3, 12};

// Seconds per iteration of each measurement, for the ratios printed at the end.
std::map<std::string, double> &seconds_of() {
  static std::map<std::string, double> seconds;
  return seconds;
}

std::string key(const char *what, long blocks) { return std::string(what) + "/" + std::to_string(blocks); }

// The benchmark's own program folder (GBK), in the temporary folder: the clipboard file, the
// programs and their copies go there, not beside the program, and all of it goes at the end.
std::string &scratch_folder() {
  static std::string folder;
  return folder;
}

// Plain blocks with a few nested structures, each with a comment.
std::string write_program(int blocks) {
  IniText store = Ini_New(1);
  for (int i = 0; i < blocks; ++i) {
    const blocks::BlockType *type = blocks::find_block_type(type_pattern[i % std::size(type_pattern)]);
    const std::string section = std::to_string(column::block_section(i));
    for (const blocks::Item &item : blocks::new_block_section_items(*type, 100 + i))
      (void)column::write_item(store, section, item.name.c_str(), item.value);
    (void)column::write_item(store, section, blocks::comment_item, "注释" + std::to_string(i));
  }
  (void)column::write_item(store, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", std::to_string(blocks));
  Zelkor_SetFileSystemVersion(store);
  const std::string path = scratch_folder() + "/column_bench_" + std::to_string(blocks) + ".vlx";
  Ini_WriteToFile(store, path.c_str());
  Ini_Dispose(store);
  return path;
}

void start_program() {
  static const bool started = [] {
    rt_test::start();
    scratch_folder() = rt_test::usePrivateProgramDirectory();
    load_all_panels();
    DisplayPanel(panel_handle(controlpan_id));
    return true;
  }();
  (void)started;
}

const std::string &program_file(int blocks) {
  static std::map<int, std::string> paths;
  start_program();
  auto it = paths.find(blocks);
  if (it == paths.end()) it = paths.emplace(blocks, write_program(blocks)).first;
  return it->second;
}

void fresh_panel() {
  start_program();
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

// Opens a copy of the program, so that edits and saves leave the original as it was.
void open_program(int blocks) {
  const std::string copy = program_file(blocks) + ".open.vlx";
  std::filesystem::copy_file(fsname::path(program_file(blocks)), fsname::path(copy),
                             std::filesystem::copy_options::overwrite_existing);
  std::strcpy(project_path, copy.c_str());
  project_store = Ini_New(1);
  Ini_ReadFromFile(project_store, project_path);
  remember_project_file();  // as opening it does: the saves write over it without asking
  zelkor_rebuild_block_column(0);
  rt_test::processEvents();
}

// Times the body of each iteration by hand as well, for the ratios; prepare runs untimed before it.
template <class Prepare, class Body>
void timed(benchmark::State &state, const std::string &name, Prepare prepare, Body body) {
  double total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    body();
    total += static_cast<double>(clock.nsecsElapsed()) / 1e9;
  }
  seconds_of()[name] = total / static_cast<double>(state.iterations());
  state.counters["blocks"] = static_cast<double>(state.range(0));
}

void BM_OpenProject(benchmark::State &state) {
  const int blocks = static_cast<int>(state.range(0));
  program_file(blocks);
  timed(state, key("open", blocks), fresh_panel, [&] { open_program(blocks); });
}

// The baseline: plain Qt making as many icon tool buttons with tool tips in a scrolled panel,
// placed like the column's buttons, shown and drawn once.
void BM_PlainQtButtons(benchmark::State &state) {
  const int blocks = static_cast<int>(state.range(0));
  start_program();
  const QIcon icon(QString::fromUtf8(blocks::find_block_type(5)->bitmap));
  timed(state, key("plain Qt", blocks), [] {}, [&] {
    auto area = std::make_unique<QScrollArea>();
    auto *inside = new QWidget;
    inside->resize(600, column::block_top(blocks));
    for (int i = 0; i < blocks; ++i) {
      auto *button = new QToolButton(inside);
      button->setIcon(icon);
      button->setCheckable(true);
      button->setToolTip(QStringLiteral("注释") + QString::number(i));
      button->setGeometry(column::column_left, column::block_top(i), 64, 64);
    }
    area->setWidget(inside);
    area->resize(800, 600);
    area->show();
    QApplication::processEvents();
  });
}

int first_button() { return column::stored_control_id(project_store, column::first_block_section); }

// Marks the measurement failed unless each iteration made its edit.
void expect_edits(benchmark::State &state, const char *what, long made, long wanted) {
  state.counters[what] = static_cast<double>(made);
  if (made != wanted)
    state.SkipWithError((std::string(what) + ": " + std::to_string(made) + " instead of " + std::to_string(wanted)).c_str());
}

void BM_DeleteTopBlock(benchmark::State &state) {
  const int blocks = static_cast<int>(state.range(0));
  fresh_panel();
  open_program(blocks);
  timed(state, key("delete", blocks), [] {}, [&] {
    SetCtrlVal(panel_handle(controlpan_id), 38, 1);
    rt_test::answerMessageBox(IDYES);
    rt_test::click(panel_handle(FRONPAN), first_button());
    rt_test::processEvents();
  });
  expect_edits(state, "deleted", blocks - column::strict_block_count(project_store), state.iterations());
}

// Insert after the first block, then place an A/D initialisation block into the slot.
void BM_InsertAfterTopBlock(benchmark::State &state) {
  const int blocks = static_cast<int>(state.range(0));
  fresh_panel();
  open_program(blocks);
  timed(state, key("insert", blocks), [] {}, [&] {
    SetCtrlVal(panel_handle(controlpan_id), 39, 1);
    rt_test::answerMessageBox(IDYES);
    rt_test::click(panel_handle(FRONPAN), first_button());
    // The user picks the new block in a later turn: the column waits for it, dimmed, in between.
    rt_test::processEvents();
    rt_test::click(panel_handle(controlpan_id), BTN_AD_INIT);
    rt_test::processEvents();
  });
  expect_edits(state, "inserted", column::strict_block_count(project_store) - blocks, state.iterations());
}

void tick_only(int first, int count) {
  const int panel = panel_handle(FRONPAN);
  int lines = 0;
  GetNumListItems(panel, LISTBOX_CTRLS, &lines);
  for (int i = 0; i < lines; ++i) CheckListItem(panel, LISTBOX_CTRLS, i, i >= first && i < first + count);
}

std::string clipboard_path() {
  char path[MAX_PATHNAME_LEN];
  program_dir_path(paste::clipboard_file_name, path, sizeof path);
  return path;
}

long copied_count() {
  IniText clipboard = Ini_New(1);
  Ini_ReadFromFile(clipboard, clipboard_path().c_str());
  const auto copied = paste::read_copied_blocks(clipboard);
  Ini_Dispose(clipboard);
  return copied ? static_cast<long>(copied->positions.size()) : 0;
}

// Copying 1,000 ticked blocks (the project is written first), then pasting them behind the first
// block (the project is written, the blocks copied in and the whole view rebuilt). The largest
// program holds 1,000 blocks fewer, so that the paste fills the column to 99,999.
void BM_Copy1000(benchmark::State &state) {
  const int blocks = static_cast<int>(state.range(0));
  fresh_panel();
  open_program(blocks);
  timed(
      state, key("copy", blocks),
      [] {
        tick_only(0, copied_blocks);
        std::remove(clipboard_path().c_str());
      },
      [&] { zelkor_copy_ctrls_callback(0, 0, nullptr, 0); });
  expect_edits(state, "copied", copied_count(), copied_blocks);
}

void BM_Paste1000(benchmark::State &state) {
  const int blocks = static_cast<int>(state.range(0));
  long pasted = 0;
  auto prepare = [&] {
    fresh_panel();
    open_program(blocks);
    tick_only(0, copied_blocks);
    zelkor_copy_ctrls_callback(0, 0, nullptr, 0);
    tick_only(0, 1);
  };
  timed(state, key("paste", blocks), prepare, [&] {
    Zelkor_Paste_Ctrl_callback(0, 0, nullptr, 0);
    rt_test::processEvents();
    pasted += column::strict_block_count(project_store) - blocks;
  });
  expect_edits(state, "pasted", pasted, static_cast<long>(copied_blocks) * state.iterations());
}

void BM_SaveProject(benchmark::State &state) {
  const int blocks = static_cast<int>(state.range(0));
  fresh_panel();
  open_program(blocks);
  timed(state, key("save", blocks), [] {}, [] { save_project_reporting_failure(); });
}

// The parts of opening that do not make buttons: reading the file, and the program list.
void BM_ReadProjectFile(benchmark::State &state) {
  const int blocks = static_cast<int>(state.range(0));
  program_file(blocks);
  timed(state, key("read", blocks), [] {}, [&] {
    IniText store = Ini_New(1);
    Ini_ReadFromFile(store, program_file(blocks).c_str());
    Ini_Dispose(store);
  });
}

void BM_RefreshList(benchmark::State &state) {
  const int blocks = static_cast<int>(state.range(0));
  fresh_panel();
  open_program(blocks);
  timed(state, key("list", blocks), [] {}, [] {
    zelkor_refresh_ctrl_list();
    rt_test::processEvents();
  });
}

// Each measurement at each size, with the iterations its time allows; largest: the size of the
// largest program, below 99,999 where the edits fill the column.
struct Measurement {
  const char *name;
  void (*run)(benchmark::State &);
  int iterations[3];
  int largest = column::max_block_count;
};
const Measurement measurements[] = {
    {"BM_PlainQtButtons", BM_PlainQtButtons, {5, 2, 1}},
    {"BM_OpenProject", BM_OpenProject, {5, 2, 1}},
    {"BM_ReadProjectFile", BM_ReadProjectFile, {5, 2, 1}},
    {"BM_RefreshList", BM_RefreshList, {5, 2, 1}},
    {"BM_DeleteTopBlock", BM_DeleteTopBlock, {10, 3, 2}},
    {"BM_InsertAfterTopBlock", BM_InsertAfterTopBlock, {10, 3, 2}, column::max_block_count - 2},
    {"BM_SaveProject", BM_SaveProject, {5, 2, 1}},
    {"BM_Copy1000", BM_Copy1000, {3, 2, 1}, column::max_block_count - copied_blocks},
    {"BM_Paste1000", BM_Paste1000, {3, 2, 1}, column::max_block_count - copied_blocks},
};

// All measurements of one size run before the next size: after the largest sizes the heap is
// large and scattered, which made opening 2,000 blocks measured after them about half as fast
// again, and its ratio to the baseline (measured before them) meaningless.
void register_measurements() {
  for (int i = 0; i < 3; ++i)
    for (const Measurement &m : measurements) {
      const int sizes[] = {2000, 20000, m.largest};
      benchmark::RegisterBenchmark(m.name, m.run)
          ->Arg(sizes[i])
          ->Iterations(m.iterations[i])
          ->Unit(benchmark::kMillisecond);
    }
}

void print_ratios() {
  const auto &s = seconds_of();
  std::printf("\nopening against plain Qt making as many buttons, in this run:\n");
  for (long blocks : {2000L, 20000L, 99999L}) {
    const auto open = s.find(key("open", blocks)), plain = s.find(key("plain Qt", blocks));
    if (open == s.end() || plain == s.end()) continue;
    std::printf("  %6ld blocks: open %9.1f ms, plain Qt %9.1f ms, ratio %.2f\n", blocks, open->second * 1000,
                plain->second * 1000, open->second / plain->second);
  }
}

}  // namespace

int main(int argc, char **argv) {
  register_measurements();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  print_ratios();
  if (!scratch_folder().empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(fsname::path(scratch_folder()), ignored);
  }
  benchmark::Shutdown();
  return 0;
}

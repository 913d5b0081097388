// Speed of text that GBK cannot hold: 1 MB of emoji pasted into the program explanation through
// its menu (refused as too long) and with Ctrl+V (refused as outside GBK), and the conversions
// themselves, of that text and of 1 MB of bytes that are not GBK, as noise on a serial line gives.
// Each pasted measurement checks afterwards that the paste was refused and the box left as it was.
#include <benchmark/benchmark.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <string>

#include "brivale_uir.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/busy.h"
#include "shell/panels.h"

namespace {

constexpr std::size_t megabyte = 1 << 20;
const char kept[] = "程序";

std::string emoji_utf8() {
  std::string text;
  while (text.size() < megabyte) text += "\xF0\x9F\x98\x80";
  return text;
}

int explanation_panel() {
  static const int panel = [] {
    rt_test::start();
    load_all_panels();
    const int fronpan = panel_handle(FRONPAN);
    DisplayPanel(fronpan);
    rt_test::click(fronpan, BTN_EXPALINATION);
    rt_test::processEvents();
    return fronpan;
  }();
  return panel;
}

std::string box_text(int panel) {
  char text[64] = "";
  GetCtrlValStr(panel, TEXTBOX_EXPLAINATION, text, sizeof text);
  return text;
}

// The paste ended in the one pop-up named, and the box is as it was.
void check_refused(benchmark::State &state, int panel, const char *api, std::size_t popups) {
  if (rt_test::popups().size() != popups || rt_test::popups().back().api != api)
    state.SkipWithError("the paste was not refused");
  else if (box_text(panel) != kept)
    state.SkipWithError("the refused paste changed the box");
}

void BM_ExplanationMenuPaste1MBOutsideGbk(benchmark::State &state) {
  const int panel = explanation_panel();
  QGuiApplication::clipboard()->setText(QString::fromUtf8(emoji_utf8()));
  for (auto _ : state) {
    state.PauseTiming();
    ResetTextBox(panel, TEXTBOX_EXPLAINATION, kept);
    rt_test::answerPopupMenu("粘贴");
    rt_test::answerMessageBox(IDOK);
    const std::size_t popups = rt_test::popups().size();
    state.ResumeTiming();
    zelkor_textbxox_programme_explaination_callback(panel, TEXTBOX_EXPLAINATION, EVENT_RIGHT_CLICK, nullptr, 0, 0);
    state.PauseTiming();
    check_refused(state, panel, "MessageBoxA", popups + 2);  // the menu, then the refusal
    state.ResumeTiming();
  }
}

void BM_ExplanationCtrlV1MBOutsideGbk(benchmark::State &state) {
  const int panel = explanation_panel();
  QGuiApplication::clipboard()->setText(QString::fromUtf8(emoji_utf8()));
  for (auto _ : state) {
    state.PauseTiming();
    ResetTextBox(panel, TEXTBOX_EXPLAINATION, kept);
    const std::size_t popups = rt_test::popups().size();
    state.ResumeTiming();
    rt_test::pasteInto(panel, TEXTBOX_EXPLAINATION);
    state.PauseTiming();
    check_refused(state, panel, "InputRefused", popups + 1);
    state.ResumeTiming();
  }
}

void BM_Utf8ToGbk1MBOutsideGbk(benchmark::State &state) {
  const std::string text = emoji_utf8();
  for (auto _ : state) benchmark::DoNotOptimize(rt_utf8_to_gbk(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_GbkToUtf81MBNotGbk(benchmark::State &state) {
  const std::string noise(megabyte, '\xFF');
  for (auto _ : state) benchmark::DoNotOptimize(rt_gbk_to_utf8(noise));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * noise.size()));
}

BENCHMARK(BM_ExplanationMenuPaste1MBOutsideGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExplanationCtrlV1MBOutsideGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToGbk1MBOutsideGbk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GbkToUtf81MBNotGbk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

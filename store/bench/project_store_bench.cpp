// A project of 10,000 blocks of 13 items: writing it, reading it back and looking up every item
// through the access layer. Items per second are reported for each.
#include "ini_access.h"
#include "project_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int blocks = 10000;

const char *const block_items[] = {
    "zelkor_control_type", "zelkor_control_name", "zelkor_control_ID",  "zelkor_control_NO",
    "zelkor_ctrl_cn_name", "zelkor_parameter_1",  "zelkor_parameter_2", "zelkor_parameter_3",
    "zelkor_parameter_4",  "zelkor_parameter_5",  "zelkor_parameter_6", "zelkor_user_explain_textbox",
    "zelkor_user_input_programme_textbox"};
constexpr int items_per_block = sizeof block_items / sizeof block_items[0];

std::string value_for(int block, int item)
{
    switch (item) {
    case 0: return "CTRL_PICTURE_TOGGLE_BUTTON";
    case 1: return block % 3 ? "zelkor_set_io" : "zelkor_if_start";
    case 2: return std::to_string(20 + block);
    case 3: return std::to_string(block % 35 + 1);
    case 4: return block % 3 ? "设置IO口" : "如果开始";
    case 5:  // a C fragment, every third one longer than a line piece
        return block % 3 ? "P1_" + std::to_string(block % 8) + "=1;\n"
                         : "if(zelkor_serial_buffer[" + std::to_string(block % 16) +
                               "]==0x55 && \"条件\"!=0)\n{\n\tP2=0xFF; /* 等待串口数据 */\n";
    case 11: return "第" + std::to_string(block) + "个模块的说明：设置端口";
    case 12: return block % 5 ? "0" : "\tdelay_ms(10);\n\tP3_2 = !P3_2;\n\t/* 用户代码 \\ 引号\"结束\" */\n";
    default: return std::to_string(block % 10);
    }
}

IniText build_project()
{
    IniText store = Ini_New(1);
    for (int b = 0; b < blocks; ++b) {
        std::string section = std::to_string(zelkor_block_section(b));
        for (int i = 0; i < items_per_block; ++i)
            Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), block_items[i],
                           value_for(b, i).c_str());
    }
    return store;
}

// A folder of this run's own, removed again when the program ends (every test run made one).
struct Scratch {
    std::string folder;
    Scratch()
    {
        char tmpl[] = "/tmp/store-bench-XXXXXX";
        if (mkdtemp(tmpl))
            folder = tmpl;
    }
    ~Scratch()
    {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

std::string scratch_path()
{
    static const Scratch scratch;
    return scratch.folder + "/project.vlx";
}

void items_processed(benchmark::State &state)
{
    state.SetItemsProcessed(state.iterations() * blocks * items_per_block);
}

void BM_BuildThroughAccessLayer(benchmark::State &state)
{
    for (auto _ : state) {
        IniText store = build_project();
        state.PauseTiming();
        Ini_Dispose(store);
        state.ResumeTiming();
    }
    items_processed(state);
}

void BM_WriteProject(benchmark::State &state)
{
    IniText store = build_project();
    for (auto _ : state)
        if (Ini_WriteToFile(store, scratch_path().c_str()) != 0)
            state.SkipWithError("write failed");
    items_processed(state);
    Ini_Dispose(store);
}

void BM_ReadProject(benchmark::State &state)
{
    IniText original = build_project();
    Ini_WriteToFile(original, scratch_path().c_str());
    Ini_Dispose(original);
    for (auto _ : state) {
        IniText store = Ini_New(1);
        if (Ini_ReadFromFile(store, scratch_path().c_str()) != 0)
            state.SkipWithError("read failed");
        state.PauseTiming();
        Ini_Dispose(store);
        state.ResumeTiming();
    }
    items_processed(state);
}

void BM_LookUpEveryItem(benchmark::State &state)
{
    IniText original = build_project();
    Ini_WriteToFile(original, scratch_path().c_str());
    Ini_Dispose(original);
    IniText store = Ini_New(1);
    Ini_ReadFromFile(store, scratch_path().c_str());
    std::vector<std::string> sections;
    for (int b = 0; b < blocks; ++b)
        sections.push_back(std::to_string(zelkor_block_section(b)));
    std::vector<char> buffer(100000);
    for (auto _ : state) {
        for (const auto &section : sections)
            for (const char *item : block_items) {
                Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section.c_str(),
                                     item, &ini_found_flag, buffer.data(), 100000);
                if (ini_found_flag != 1)
                    state.SkipWithError("item missing");
            }
    }
    items_processed(state);
    Ini_Dispose(store);
}

// Puts of many items into one section, as a copy of many blocks names them on the clipboard.
void BM_PutsIntoOneSection(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        IniText store = Ini_New(1);
        for (int k = 0; k < n; ++k)
            Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, "Zelkor_Copyed_Messages",
                           ("Zelkor_Ctrl_" + std::to_string(k)).c_str(), std::to_string(k).c_str());
        state.PauseTiming();
        Ini_Dispose(store);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// A file of one section holding only values of two pieces, of about the given size in bytes.
void BM_ReadTwoPieceValues(benchmark::State &state)
{
    const std::string path = scratch_path() + ".long";
    {
        FILE *f = std::fopen(path.c_str(), "wb");
        std::fputs("[s]\r\n", f);
        const std::string piece(80, 'v');
        long written = 0;
        for (int k = 0; written < state.range(0); ++k) {
            const std::string line = "v" + std::to_string(k) + " Line0001 = \"" + piece + "\"\r\nv" +
                                     std::to_string(k) + " Line0002 = \"w\"\r\n";
            std::fputs(line.c_str(), f);
            written += static_cast<long>(line.size());
        }
        std::fclose(f);
    }
    for (auto _ : state) {
        IniText store = Ini_New(1);
        Ini_ReadFromFile(store, path.c_str());
        state.PauseTiming();
        Ini_Dispose(store);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Deleting the top block of a column of n blocks and inserting it again: the run of every later
// section moves one step down, then one step up.
void BM_DeleteAndInsertAtTheTop(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    IniText store = Ini_New(1);
    for (int b = 0; b < n; ++b) {
        const std::string section = std::to_string(zelkor_block_section(b));
        for (int i = 0; i < 4; ++i)
            Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), block_items[i],
                           value_for(b, i).c_str());
    }
    const std::string second = std::to_string(zelkor_block_section(1)), last = std::to_string(zelkor_block_section(n - 1));
    const std::string first = std::to_string(zelkor_block_section(0)), before_last = std::to_string(zelkor_block_section(n - 2));
    for (auto _ : state) {
        Zelkor_rename_node_Ini(store, ini_shift_0, ini_shift_1, "", second.c_str(), last.c_str(), "\0", ZELKOR_BLOCK_SECTION_STEP);
        Zelkor_rename_node_Ini(store, ini_shift_0, ini_shift_1, "", first.c_str(), before_last.c_str(), "\1", ZELKOR_BLOCK_SECTION_STEP);
    }
    if (Ini_NumberOfSections(store) != n)
        state.SkipWithError("the column changed size");
    Ini_Dispose(store);
}

BENCHMARK(BM_PutsIntoOneSection)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTwoPieceValues)->Arg(800000)->Arg(2000000)->Arg(4000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteAndInsertAtTheTop)->Arg(10000)->Arg(30000)->Arg(99999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildThroughAccessLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpEveryItem)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

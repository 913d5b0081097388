// Skins through the real main program: each starts headless with the window probe preloaded, in a
// program folder of its own (the program itself, everything else of the build's folder linked in)
// whose skin.txt names the sheet. A sheet that would cost gigabytes or hold the program before its
// first window is told at once in little memory; one at every bound comes up as usual.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A program folder in which brivale finds the build's files, its own skin.txt and sheet.
fs::path programFolder(const std::string &name, const std::string &sheet)
{
    const fs::path folder = fs::current_path() / ("skin_program_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const auto &entry : fs::directory_iterator(BRIVALE_BIN_DIR)) {
        const std::string file = entry.path().filename().string();
        // No updater, no skin or locks of the build's own.
        if (file == "netupdate" || file == "skin.txt" || entry.path().extension() == ".lock" ||
            file.find("bench") != std::string::npos)
            continue;
        // The program's folder is the one its file lies in: the program is a file of this folder.
        if (file != "brivale") {
            fs::create_symlink(entry.path(), folder / file);
            continue;
        }
        std::error_code linked;
        fs::create_hard_link(entry.path(), folder / file, linked);
        if (linked) fs::copy_file(entry.path(), folder / file);
    }
    std::ofstream(folder / "sheet.urf", std::ios::binary) << sheet;
    std::ofstream(folder / "skin.txt", std::ios::binary) << std::string("sheet.urf\0", 10);
    return folder;
}

std::string utf8(const char8_t *text) { return reinterpret_cast<const char *>(text); }

TEST(SkinProgram, SheetsThatCostGigabytesOrHoldTheProgramAreToldAtOnce)
{
    const std::string too_large = utf8(u8"message: 您好！皮肤文件sheet.urf太大或其中的尺寸超出屏幕所能显示的范围");
    const std::string names = utf8(u8"message: 您好！皮肤文件sheet.urf引用的图片文件不是普通文件或超过4MB");
    struct Case {
        const char *name;
        const char *sheet;
        std::string says;  // the probe's report: the message, or a window of the program
    };
    const Case cases[] = {
        {"exponent", "* { min-width: 1e6px; min-height: 1e6px; }", too_large},
        {"summed_box", "* { padding: 8000px; }", too_large},
        {"five_boxes", "* { padding: 4000px; margin: 4000px; border: 4000px solid red; spacing: 4000px; min-width: 4000px; }",
         too_large},
        {"fifo", "QWidget { background-image: url(pipe.png); }", names},
        {"every_bound", "* { padding: 64px; margin: 64px; border: 64px solid red; spacing: 64px; min-width: 512px; min-height: 512px; }",
         "window: brivale"},
    };
    std::vector<fs::path> folders;
    for (const Case &c : cases) folders.push_back(programFolder(c.name, c.sheet));
    ASSERT_EQ(::mkfifo((folders[3] / "pipe.png").c_str(), 0600), 0);
    std::vector<std::future<program_run::ProgramRun>> runs;
    for (const fs::path &folder : folders)
        runs.push_back(std::async(std::launch::async, [&folder] { return program_run::run(folder, "brivale", BRIVALE_WINDOW_PROBE); }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.name);
        const program_run::ProgramRun run = runs[i].get();
        const bool told = c.says.rfind("message: ", 0) == 0;
        EXPECT_EQ(run.exit_code, told ? 3 : 0) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        // The probe looks every 100 ms and, once a window is up, reports two seconds later.
        EXPECT_LT(run.took, told ? 8s : 12s) << run.output;
        EXPECT_LT(run.peak_kb, 400 * 1024) << "peak memory in KiB";
        fs::remove_all(folders[i]);
    }
}

}  // namespace

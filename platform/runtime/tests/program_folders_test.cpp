// Every program of the system started from a program folder with a Chinese name, the normal case
// on a Chinese desktop: it must come up (its window shown, no message box) as it does from an
// ASCII folder. Each runs for real, headless, with the window probe preloaded, and with the build's
// program folder out of sight: the copy must be enough.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "private_mounts.h"
#include "program_run.h"
#include "test_child.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const char8_t *text) { return reinterpret_cast<const char *>(text); }

using program_run::ProgramRun;

// In a child of its own: lays an empty folder over the build's program folder.
bool hideBuildFolder() { return private_mounts::enter() && private_mounts::lay_over(BRIVALE_BIN_DIR, 4096, true); }

// Whether this system lets a child hide the build's program folder.
const test_child::Register hides_build_folder("hides-build-folder", [](const std::vector<std::string> &) {
    return hideBuildFolder() && fs::is_empty(BRIVALE_BIN_DIR) ? 0 : 1;
});
bool buildFolderCanBeHidden() { return test_child::Child("hides-build-folder", {}).wait() == 0; }

// args: a program, its environment entries. Runs it with the build's program folder hidden.
const test_child::Register without_build_folder("without-build-folder", [](const std::vector<std::string> &args) {
    if (args.empty() || !hideBuildFolder()) return 125;
    test_child::become(args[0], {args.begin() + 1, args.end()});
});

// Runs program in folder (its current directory too) with the probe; with hideBuild, the build's
// program folder is hidden from it. extra is added to the environment.
ProgramRun runProgram(const fs::path &folder, const std::string &program, bool hideBuild = false,
                      const std::string &extra = {})
{
    return program_run::run(folder, program, BRIVALE_WINDOW_PROBE, extra, hideBuild ? "without-build-folder" : "");
}

// Programs started from the copy by the programs (brivale starts the updater): ended by id.
void stopProgramsStartedFrom(const fs::path &folder)
{
    for (const auto &entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (!error && exe.parent_path() == folder) ::kill(std::stoi(name), SIGKILL);
    }
}

class ProgramFolders : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::string tmpl = ::testing::TempDir() + "brivale-folders-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        folder = root / fs::path(u8"我的程序 目录");
        fs::create_directories(folder);
        for (const auto &entry : fs::directory_iterator(BRIVALE_BIN_DIR)) {
            const std::string name = entry.path().filename().string();
            if (name.find("bench") != std::string::npos) continue;
            fs::copy(entry.path(), folder / name, fs::copy_options::recursive);
        }
        // The board build of the compiler launcher: makes "2.hex" where it runs.
        std::ofstream(folder / "board_build.txt") << "/bin/sh\n-c\nprintf ':00000001FF\\n' > 2.hex\n";
        hideBuild = buildFolderCanBeHidden();
    }
    static void TearDownTestSuite()
    {
        stopProgramsStartedFrom(folder);
        fs::remove_all(root);
    }
    static fs::path root, folder;
    static bool hideBuild;
};
fs::path ProgramFolders::root, ProgramFolders::folder;
bool ProgramFolders::hideBuild = false;

struct ProgramCase {
    const char *program;
    int exit_code;          // 0: came up (or, for the updater, ended as it does unconfigured)
    bool window;            // the probe saw a window
    std::string title;      // part of a window title it must show, UTF-8; empty: any
};

TEST_F(ProgramFolders, EveryProgramComesUpFromAChineseProgramFolder)
{
    const ProgramCase cases[] = {
        {"brivale", 0, true, {}},
        // It builds the board project of its folder and asks where the HEX goes.
        {"compiler", 0, true, utf8(u8"请选择保存HEX文件的路径")},
        {"fileupgrade", 0, true, {}},
        // Without an update server it checks nothing and ends a second later, showing no window.
        {"netupdate", 0, false, {}},
        {"usbdio_test", 0, true, {}},
        {"adc1_test", 0, true, {}},
        {"IO", 0, true, {}},
        {"adc_pins", 0, true, {}},
        {"brt_uart", 0, true, {}},
        {"c51_pins", 0, true, {}},
        {"exirq", 0, true, {}},
        {"lcd_fonttab", 0, true, {}},
        {"pin_level", 0, true, {}},
        {"pin_dir", 0, true, {}},
        {"ssp_setup", 0, true, {}},
        {"t2_baud", 0, true, {}},
    };
    std::vector<std::future<ProgramRun>> runs;
    for (const ProgramCase &c : cases)
        runs.push_back(std::async(std::launch::async, [&c] { return runProgram(folder, c.program, hideBuild); }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ProgramCase &c = cases[i];
        SCOPED_TRACE(c.program);
        ProgramRun run = runs[i].get();
        EXPECT_EQ(run.exit_code, c.exit_code) << run.output;
        EXPECT_EQ(run.output.find("message: "), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("window: ") != std::string::npos, c.window) << run.output;
        if (!c.title.empty()) {
            EXPECT_NE(run.output.find(c.title), std::string::npos) << run.output;
        }
    }
}

// Two instances on one project, the second one the real program: the first holds the project open
// (its shared lock, taken here) and has handed the file over through the settings file, as Ctrl+O
// of its own project does. The second asks before opening it a second time.
TEST_F(ProgramFolders, ASecondInstanceAsksBeforeOpeningAProjectTheFirstHolds)
{
    const fs::path settings = folder / "zelkor.dat";
    std::string shipped;
    {
        std::ifstream in(settings, std::ios::binary);
        shipped.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path project = root / "shared.vlx";
    std::ofstream(project, std::ios::binary) << "[x]\r\n";
    const int held = ::open(project.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
    // The entry as the first instance writes it: names and value shifted by the settings store's
    // byte (0xFF), an ASCII path needing no escape.
    auto shifted = [](std::string text) {
        for (char &c : text) c = static_cast<char>(static_cast<unsigned char>(c) + 0xFF);
        return text;
    };
    std::ofstream(settings, std::ios::binary | std::ios::app)
        << "[" << shifted("zelkor_section_file_open") << "]\r\n"
        << shifted("zelkor_key_file_open") << " = \"" << shifted(project.string()) << "\"\r\n\r\n";
    const ProgramRun run = runProgram(folder, "brivale", hideBuild);
    ::close(held);
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << shipped;
    EXPECT_EQ(run.exit_code, 3) << run.output;  // the probe ends it at the message box
    EXPECT_NE(run.output.find("message: " + utf8(u8"您好！此文件已在另一个brivale窗口中打开")), std::string::npos)
        << run.output;
}

// Where the build folder cannot be hidden, the loader still tells where each library comes from:
// every library the program folder holds is loaded from the copy, none from the build.
TEST_F(ProgramFolders, EveryProgramLoadsItsLibrariesFromItsOwnFolder)
{
    for (const char *program : {"brivale", "compiler", "fileupgrade", "netupdate", "usbdio_test", "adc1_test",
                                "IO", "brt_uart", "t2_baud"}) {
        SCOPED_TRACE(program);
        ProgramRun run = runProgram(folder, program, false, "LD_TRACE_LOADED_OBJECTS=1");
        EXPECT_EQ(run.output.find("not found"), std::string::npos) << run.output;
        int ours = 0;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            // "\tname => path (0xaddress)"; the path may hold blanks.
            const std::size_t arrow = line.find(" => "), address = line.rfind(" (0x");
            if (arrow == std::string::npos || address == std::string::npos || address < arrow) continue;
            const std::size_t start = line.find_first_not_of('\t');
            const std::string name = line.substr(start, arrow - start);
            const std::string where = line.substr(arrow + 4, address - arrow - 4);
            if (!fs::exists(folder / name)) continue;
            ++ours;
            EXPECT_EQ(fs::path(where).parent_path(), folder) << line;
        }
        EXPECT_GT(ours, 0) << run.output;
    }
}

// The user library folder ships, empty, so that a first library has its place.
TEST_F(ProgramFolders, TheProgramFolderHoldsTheUserLibraryFolder)
{
    EXPECT_TRUE(fs::is_directory(folder / "userlib"));
}

// A program folder whose name GBK cannot hold (made by another program): the program says so, in
// the system's words, and does not start with a name it cannot use.
TEST(ProgramFolderOutsideGbk, TheProgramSaysSoAndDoesNotStart)
{
    std::string tmpl = ::testing::TempDir() + "brivale-folders-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path root = tmpl;
    const fs::path folder = root / fs::path(u8"程序\U00020000");
    fs::create_directories(folder);
    for (const auto &entry : fs::directory_iterator(BRIVALE_BIN_DIR)) {
        const std::string name = entry.path().filename().string();
        // The programs find their libraries beside themselves.
        if (name == "usbdio_test" || name == "IO" || entry.path().extension() == ".uir" ||
            entry.path().extension() == ".so")
            fs::copy(entry.path(), folder / name);
    }
    for (const char *program : {"usbdio_test", "IO"}) {
        SCOPED_TRACE(program);
        ProgramRun run = runProgram(folder, program);
        EXPECT_EQ(run.exit_code, 3) << run.output;  // the probe ends it at the message box
        EXPECT_NE(run.output.find(utf8(u8"message: 您好！路径")), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(utf8(u8"无法识别的字符")), std::string::npos) << run.output;
    }
    fs::remove_all(root);
}

}  // namespace

/*
 * Runs the main program inside the test process, with a program directory and a work folder set up
 * for each test. SetUp prepares both and enters the work folder; a test then writes its project
 * files, calls startProgram and works through the menus. Files are written and read back through
 * the ini store, so a test can compare what is on disk with what the program shows. Since one
 * process may start the program several times, endProgram also resets the globals that outlive a
 * shut-down.
 */
#include "program_fixture.h"

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include <QImage>


#include "brivale_uir.h"
#include "fs_name.h"
#include "ini_access.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"
#include "shell/portals.h"
#include "shell/startup.h"
#include "shell/files/project_files.h"

namespace fs = std::filesystem;

fs::path ProgramTest::programDir() const
{
    char dir[MAX_PATHNAME_LEN] = "";
    GetProjectDir(dir);
    return dir;
}

void ProgramTest::SetUp()
{
    rt_test::start();
    // The program directory holds the settings file that start-up reads and the hand-off writes:
    // each test has its own, starting without one.
    fs::path own = rt_test::usePrivateProgramDirectory();
    fs::remove(own / "zelkor.dat");

    work = fs::temp_directory_path() /
           ("brivale_shell_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids come round again, so an earlier run that was cut off may have left a folder of
    // this name with its files.
    fs::remove_all(work);
    fs::create_directories(work);
    previousCwd = fs::current_path();
    fs::current_path(work);
}

void ProgramTest::TearDown()
{
    // A test that already called endProgram has cleared the flag, so the program is not shut down
    // twice.
    if (started) endProgram();
    // Leave the work folder before deleting it: with its current directory gone, the next SetUp
    // would fail when it asks for the current path.
    fs::current_path(previousCwd);
    fs::remove_all(work);
}

bool ProgramTest::startProgram()
{
    static char name[] = "brivale";
    static char *argv[] = {name, nullptr};
    started = brivale_start_up(1, argv) == 0;
    return started;
}

void ProgramTest::endProgram()
{
    brivale_shut_down();
    started = false;
    // A path left here would make the next start look as if a project were open, and an open would
    // go to a second instance.
    project_path[0] = '\0';
    selected_file_path[0] = '\0';
    project_store = nullptr;
    project_reload_flag = 0;
    next_block_top = first_block_top;
    block_left = first_block_left;
    banner_page_counter = 0;
    skin_counter = 0;
    remember_file_dialog_folder("");
    rt_test::processEvents();
}

bool ProgramTest::loopEnds() { return rt_test::loopEndsAtOnce(); }

fs::path ProgramTest::writeProject(const std::string &name, const std::vector<FixtureBlock> &blocks,
                                   bool versionMark)
{
    IniText store = Ini_New(1);
    auto put = [&](const std::string &section, const char *item, const std::string &value) {
        Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item, value.c_str());
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        std::string section = std::to_string(zelkor_block_section(i));
        put(section, "zelkor_control_type", "235");
        put(section, "zelkor_control_name", blocks[i].name);
        put(section, "zelkor_control_ID", blocks[i].id);
        put(section, "zelkor_control_NO", blocks[i].no);
        put(section, "zelkor_user_explain_textbox", blocks[i].comment);
    }
    // An empty block list gets no count item at all, rather than a count of 0.
    if (!blocks.empty()) put("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", std::to_string(blocks.size()));
    if (versionMark) Zelkor_SetFileSystemVersion(store);
    fs::path path = work / name;
    // EXPECT, not ASSERT: a fatal assertion returns without a value, which this function cannot
    // do.
    EXPECT_EQ(Ini_WriteToFile(store, path.c_str()), 0);
    Ini_Dispose(store);
    return path;
}

std::string ProgramTest::readBytes(const fs::path &path)
{
    std::ifstream in(fsname::path(path.string()), std::ios::binary);  // paths here are GBK
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string ProgramTest::readItem(const fs::path &path, const std::string &section, const std::string &item,
                                  bool *found)
{
    IniText store = Ini_New(1);
    // The result is ignored on purpose: a file that cannot be read leaves the item missing,
    // reported as "" with found false.
    Ini_ReadFromFile(store, path.c_str());
    std::vector<char> buffer(100000, '\0');
    int got = 0;
    Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section.c_str(), item.c_str(),
                         &got, buffer.data(), static_cast<int>(buffer.size()));
    Ini_Dispose(store);
    // Only this flag tells a missing item from one stored empty.
    if (found) *found = got == 1;
    return got == 1 ? std::string(buffer.data()) : std::string();
}

void ProgramTest::openThroughMenu(const fs::path &path)
{
    // Queued first, because the file pop-up asks for its answer while the menu command runs.
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, path.string());
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_open));
}

int blockButtonAt(int position)
{
    const int fronpan = panel_handle(FRONPAN);
    for (int id = 1; id < 2000; ++id) {
        int top = -1, width = -1;
        GetCtrlAttribute(fronpan, id, ATTR_TOP, &top);
        GetCtrlAttribute(fronpan, id, ATTR_WIDTH, &width);
        // Buttons are known by their geometry: position 0 has its top at 50, position 2 at 50 + 80
        // * 2 = 210.
        if (top == 50 + 80 * position && width == 37) return id;
    }
    return 0;
}

bool allOneColour(const QImage &image)
{
    // An image without pixels skips the loops and counts as one colour.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0)) return false;
    return true;
}

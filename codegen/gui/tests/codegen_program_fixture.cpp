#include "codegen_program_fixture.h"

#include <QTimer>

#include "blocks/block_types.h"
#include "brivale_uir.h"
#include "program_test_util.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace fs = std::filesystem;

void CodegenProgramTest::SetUp()
{
    ProgramTest::SetUp();
    writeSettings("/usr/bin/sdcc", "0");
}

void CodegenProgramTest::TearDown()
{
    ProgramTest::TearDown();
    for (const fs::path &library : libraries) fs::remove(library);
}

void CodegenProgramTest::writeSettings(const std::string &compilerPath, const std::string &type,
                                       const std::string &mainFile)
{
    cg_test::Store settings = cg_test::shipped_templates();
    settings.put("keil", "keil_directory", compilerPath);
    settings.put("keil", "zelkor_compiler_type", type);
    settings.put("keil", "zelkor_mainfile_name", mainFile);
    settings.write((programDir() / "zelkor.dat").string());
}

void CodegenProgramTest::openProject(const std::vector<cg_test::B> &blocks, const std::string &choice,
                                     const std::string &path)
{
    cg_test::Store store = cg_test::project(blocks, choice);
    // What the column needs to show a button for every block.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::string section = std::to_string(zelkor_block_section(i));
        const blocks::BlockType *type = blocks::find_block_type(std::stoi(blocks[i].type));
        store.put(section, "zelkor_control_type", "235");
        store.put(section, "zelkor_control_ID", std::to_string(16 + i));
        if (type && type->stored_name) store.put(section, "zelkor_control_name", type->stored_name);
    }
    Zelkor_SetFileSystemVersion(store.get());
    if (project_path[0] != '\0') {
        // One project at a time: the open one is closed first, without saving.
        rt_test::answerMessageBox(IDNO);
        EXPECT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    }
    const std::string file = path.empty() ? (work / "program.vlx").string() : path;
    store.write(file);
    openThroughMenu(file);
}

void CodegenProgramTest::writeLibrary(const std::string &name, const cg_test::Store &library)
{
    const fs::path folder = programDir() / "userlib";
    fs::create_directories(folder);
    libraries.push_back(folder / name);
    library.write(libraries.back().string());
}

bool CodegenProgramTest::generateThroughMenu(const std::string &hexPath, int messageAnswer)
{
    if (hexPath.empty()) rt_test::answerFileSelect(VAL_NO_FILE_SELECTED, "");
    else rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, hexPath);
    // A HEX of an earlier run is replaced: the user agrees to it.
    long size = 0;
    if (!hexPath.empty() && GetFileInfo(hexPath.c_str(), &size) == 1) rt_test::answerMessageBox(IDYES);
    if (messageAnswer != 0) rt_test::answerMessageBox(messageAnswer);
    const int wait = panel_handle(PANEL_WAIT);
    bool waitSeen = false;
    // Generation draws the waiting panel before the back end runs: look at it then.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        int shown = 0;
        GetPanelAttribute(wait, ATTR_VISIBLE, &shown);
        if (shown && rt_test::topPopup() == wait) waitSeen = true;
    });
    watch.start();
    EXPECT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_genarate));
    watch.stop();
    return waitSeen;
}

std::string CodegenProgramTest::textBox(int panelId, int control) const
{
    std::vector<char> text(200000, '\0');
    GetCtrlValStr(panel_handle(panelId), control, text.data(), text.size());
    return text.data();
}

bool CodegenProgramTest::visible(int panelId) const
{
    int shown = 0;
    GetPanelAttribute(panel_handle(panelId), ATTR_VISIBLE, &shown);
    return shown != 0;
}

// The whole main program, headless, with a settings file holding the shipped templates and the
// installed sdcc, and projects of block programs opened through the File menu.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "codegen_test_util.h"
#include "program_fixture.h"

class CodegenProgramTest : public ProgramTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The settings file the program starts with: the shipped templates and these compiler settings.
    void writeSettings(const std::string &compilerPath, const std::string &type, const std::string &mainFile = "main.c");
    // A project file holding the blocks (standard start-up unless told), opened through the menu;
    // written to `path` (GBK) when given, else to "program.vlx" in the work folder.
    void openProject(const std::vector<cg_test::B> &blocks, const std::string &choice = "0",
                     const std::string &path = {});
    // A library file in the program's userlib folder, removed after the test.
    void writeLibrary(const std::string &name, const cg_test::Store &library);

    // Runs generation through the menu with the HEX pop-up answered by `hexPath` (empty: cancelled),
    // Yes to replacing a file already there, and a message box that follows by `messageAnswer` (0:
    // none expected).
    // Returns whether the waiting panel was up, as the top pop-up, while generation ran.
    bool generateThroughMenu(const std::string &hexPath, int messageAnswer = 0);

    std::string textBox(int panelId, int control) const;
    bool visible(int panelId) const;

    std::filesystem::path hexPath() const { return work / "out.hex"; }

private:
    std::vector<std::filesystem::path> libraries;
};

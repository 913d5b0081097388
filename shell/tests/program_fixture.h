// Drives the whole main program headless: start-up in SetUp, shut-down in TearDown, a project file
// made through the store, and the program directory held for the test alone (other test processes
// use the same one).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ini.h"

class QImage;

// The button of the block at a place of the program column (from 0), 0 for none.
int blockButtonAt(int position);
// A picture control that shows no picture is all one colour.
bool allOneColour(const QImage &image);

struct FixtureBlock {
    std::string no, name, comment, id;
};

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Start-up as main runs it; false when it failed.
    bool startProgram();
    // Shut-down as main runs it after the loop, and the process-wide state back to a fresh start.
    void endProgram();
    // Runs the event loop: true when the program asked to leave it (at once), false when it was still
    // running at its first pass.
    bool loopEnds();

    // A project file holding these blocks (and the version mark unless told), in the work folder.
    std::filesystem::path writeProject(const std::string &name, const std::vector<FixtureBlock> &blocks,
                                       bool versionMark = true);
    static std::string readBytes(const std::filesystem::path &path);
    // Reads an item of a project or settings file through the store, "" when missing.
    static std::string readItem(const std::filesystem::path &path, const std::string &section,
                                const std::string &item, bool *found = nullptr);
    std::filesystem::path programDir() const;
    // Opens a project through the File menu.
    void openThroughMenu(const std::filesystem::path &path);

    std::filesystem::path work;  // a fresh folder, also the current directory
    bool started = false;

private:
    std::filesystem::path previousCwd;
};

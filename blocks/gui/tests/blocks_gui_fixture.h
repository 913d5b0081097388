// The whole program started once per test program, and a fresh empty column and block dialogs
// whose text fields hold what they held at start for every test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "blocks/block_items.h"

namespace bgui {

class BlocksGuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A project file path in this test's own folder.
    std::string project_file(const std::string &name = "prog.vlx") const;
    // Clicks the palette button of a block type; the first block of a test names the project file.
    void click_palette(int type);
    // A block placed from the palette with its dialog confirmed as it stands.
    void place_confirmed(int type);

    std::filesystem::path folder;
    bool project_named = false;
};

int fronpan();
int controlpan();
int dialog(int type);  // handle of the type's dialog panel

std::string item(int section, const std::string &name);
bool has_item(int section, const std::string &name);
std::string item_in(const std::string &section, const std::string &name);
bool has_item_in(const std::string &section, const std::string &name);
int block_count();
// Button of the block at a position of the column (from 0), read from its section.
int button_of(int position);
int ctrl_attr(int panel, int control, int attribute);
std::string ctrl_text_attr(int panel, int control, int attribute);
std::string list_line(int index);
int list_lines();
bool shown_as_popup(int panel);
// The OK and Cancel buttons of a dialog.
int ok_button(int type);
int cancel_button(int type);

}  // namespace bgui

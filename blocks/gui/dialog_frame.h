// What every block dialog shares: the OK frame and the Cancel frame around its own reads and
// builder, and the comment box.
#pragma once

#include <functional>
#include <string>

#include "blocks/block_items.h"

namespace blocks_gui {

inline constexpr int comment_box = 5;  // TEXTBOX_USR_EXPLAIN on every block dialog

struct OkSteps {
    // Reads the dialog's controls and builds the items (comment last).
    std::function<blocks::BlockBuild(int panel)> build;
    // Runs after a build that fits, before anything is written.
    std::function<void(int panel)> before_write;
    bool refresh_list = false;
    // Where the items go when not into the block's own section.
    const char *fixed_section = nullptr;
    bool set_tooltip = true;
    // Runs once the dialog is hidden, before the busy indicator goes off.
    std::function<void(const blocks::BlockBuild &build)> after_hide;
};

// OK: busy on, read and build; a refusal is shown and the dialog stays up. Otherwise the items go
// into the section next_block_top names (or the fixed one), the comment becomes the block button's
// tooltip, the closing steps run and the dialog is hidden.
void run_ok_frame(int panel, const OkSteps &steps);

// Cancel: the closing steps, then the dialog is hidden; nothing is read or written.
void run_cancel_frame(int panel);

std::string read_comment(int panel);

}  // namespace blocks_gui

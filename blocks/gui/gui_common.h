// Small pieces every block window shares: whole texts of controls, the project's items, the
// panels the blocks work on.
#pragma once

#include <string>

#include "blocks/block_items.h"

namespace blocks_gui {

int fronpan();
int controlpan();

// The whole text (or ring value) of a control, however long; "" when it cannot be read.
std::string read_text(int panel, int control);

// Decimal text of a number, as section names and stored numbers are written.
std::string decimal(int value);

// One item of the project store ("" when missing).
std::string read_project_item(const std::string &section, const char *item);
// Whether the store takes every one of the items.
bool project_items_fit(const std::string &section, const blocks::Items &items);
// Writes the items in order; false, with nothing written, when the store refuses any of them.
[[nodiscard]] bool write_project_items(const std::string &section, const blocks::Items &items);
// The section of a block placed by an insert: only these items, whatever the section held before.
[[nodiscard]] bool write_inserted_block_section(const std::string &section, const blocks::Items &items);
// Why a dialog stays up when the store refused what it built.
extern const char *const items_refused_message;

// Block count of the project.
int project_block_count();
// A project file is open.
bool project_open();
// The open program holds as many blocks as its count can say: a new block is refused, and the
// user is told with tell_program_full.
bool program_full();
void tell_program_full();

// Warning box with one OK button, the way the program tells the user something.
void tell(const std::string &text, const char *title);

}  // namespace blocks_gui

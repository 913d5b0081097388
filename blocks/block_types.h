// The fixed vocabulary of function blocks: one row per block type, read by insertion, the
// project loaders, the block column, the program list, re-arranging, pairing and generation.
#pragma once

#include <span>
#include <string>

#include "blocks/block_items.h"

namespace blocks {

// Colours of structure buttons (both colour attributes), 0xRRGGBB.
inline constexpr int struct_colour_if = 0x008000;
inline constexpr int struct_colour_else = 0x008080;
inline constexpr int struct_colour_while = 0xFF0000;
inline constexpr int struct_colour_for = 0x00FF00;
inline constexpr int struct_colour_ext_interrupt = 0x0000FF;
inline constexpr int struct_colour_timer_interrupt = 0x00FFFF;
inline constexpr int struct_colour_library = 0xFF00FF;
inline constexpr int no_colour = -1;

inline constexpr int library_block_type = 100;
// Library block kinds that open and close a structure.
inline constexpr int library_kind_start = 2;
inline constexpr int library_kind_end = 3;

enum class BlockHandler { with_dialog, without_dialog };

enum class BlockRole { plain, structure_start, structure_end };

enum class StructureKind { none, if_block, else_block, while_loop, for_loop, ext_interrupt,
                           timer_interrupt, library };

inline constexpr const char* handler_with_dialog = "zelkor_system_init_installevent_function";
inline constexpr const char* handler_without_dialog = "zelkor_system_init_installevent_function_2";

struct BlockType {
  int number;
  const char* stored_name;       // item "zelkor_control_name"
  const char* button_label;      // nullptr for a library block: it shows its own name
  const char* cn_name;           // item "zelkor_ctrl_cn_name"; nullptr: not written
  const char* palette_control;   // constant name on CONTROLPAN; nullptr for a library block
  int palette_number;            // control number on CONTROLPAN; 0 for a library block
  const char* palette_tooltip;   // nullptr: the palette button has no tooltip
  const char* bitmap;            // nullptr for a library block: it has its own icon
  BlockHandler handler;
  const char* dialog_panel;      // panel constant name; nullptr without a dialog
  BlockRole role;                // a library block's role depends on its kind, see below
  StructureKind structure;
  int colour;                    // no_colour for plain blocks
  const char* insert_callback;   // palette callback that places the block
  const char* ok_callback;       // dialog OK callback; nullptr without a dialog
  const char* cancel_callback;   // dialog Cancel callback; nullptr without a dialog

  bool has_dialog() const { return handler == BlockHandler::with_dialog; }
  const char* handler_name() const {
    return has_dialog() ? handler_with_dialog : handler_without_dialog;
  }
};

// Every row, built-in types 1 to 35 in order, then the library block (100).
std::span<const BlockType> block_types();

// nullptr for a number that names no block type.
const BlockType* find_block_type(int number);

// The block that a CONTROLPAN control inserts; nullptr for controls that insert none.
const BlockType* find_block_type_by_palette_control(int control_number);

// Role and colour of a block; library_kind matters only for the library block.
BlockRole block_role(const BlockType& type, int library_kind = 0);
int block_colour(const BlockType& type, int library_kind = 0);

// Parameter defaults that an insertion writes ("zelkor_parameter_1" .. "_5").
std::string default_parameter_1(int type_number);
std::string default_parameter_rest(int type_number);

// The one-line C comment that a new system-initialisation block carries in its parameters.
extern const char* const system_init_notice;

// Items of a freshly placed built-in block (types 1 to 35), in the order they are written.
Items new_block_section_items(const BlockType& type, int control_id);

}  // namespace blocks

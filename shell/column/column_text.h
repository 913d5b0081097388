// Texts and positions of the block column and the program list, worked out from stored values
// alone (no windows), so that the column, the list and re-arranging agree and can be checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blocks/block_types.h"
#include "project_file.h"

namespace column {

inline constexpr int first_block_top = ZELKOR_FIRST_BLOCK_TOP;
inline constexpr int first_block_section = ZELKOR_FIRST_BLOCK_SECTION;
inline constexpr int block_step = ZELKOR_BLOCK_SECTION_STEP;
inline constexpr int column_left = ZELKOR_FIRST_BLOCK_LEFT;
inline constexpr int indent_step = 20;
inline constexpr int block_button_size = 37;
inline constexpr int max_block_count = ZELKOR_MAX_BLOCKS;
inline constexpr std::size_t list_label_limit = 199;  // bytes of a list line's text

inline int block_section(int position) { return zelkor_block_section(position); }
inline int block_top(int position) { return first_block_top + block_step * position; }
// Section of the block whose button sits at top (a button's section lies one step below it).
inline int section_of_top(int top) { return top + block_step; }
inline int position_of_section(int section) { return (section - first_block_section) / block_step; }

// The block type a stored "zelkor_control_NO" names; only the texts "1" to "35" and "100" do.
const blocks::BlockType* stored_block_type(std::string_view no_text);

// At most limit bytes of text, never ending in the first half of a double-byte character.
std::string cut_gbk(std::string_view text, std::size_t limit);

// What a program list line shows for one block.
struct ListBlock {
  std::string no;            // "zelkor_control_NO"
  std::string cn_name;       // "zelkor_ctrl_cn_name"
  std::string parameter_2;   // "zelkor_parameter_2"
  std::string library_name;  // the library block's own name (type 100 only)
};
std::string list_line_label(const ListBlock& block);

// Text written by the two export commands: the lines between the program's start and end marks.
std::string export_frame_text(const std::vector<std::string>& labels);
// Comments of the blocks, a fixed note standing for an empty one.
std::string export_comments_text(const std::vector<std::string>& comments);

// Left edges after re-arranging, one per block; no value: the button keeps its place.
struct ArrangeBlock {
  std::string no;
  int library_kind = 0;  // type 100 only
};
std::vector<std::optional<int>> arranged_lefts(const std::vector<ArrangeBlock>& blocks);

}  // namespace column

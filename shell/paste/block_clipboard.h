// The block clipboard file "clipboard.dat": which project the copied blocks came from, their list
// positions there and a check of their contents, so that a paste never takes other blocks that
// have come to stand at those positions since. Read and written through the access layer, like a
// project file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ini.h"
#include "project_file.h"

namespace paste {

inline constexpr const char *clipboard_file_name = "clipboard.dat";
inline constexpr const char *clipboard_section = "Zelkor_Copyed_Messages";
inline constexpr const char *clipboard_count_item = "Zelkor_Copyed_Numbers";
inline constexpr const char *clipboard_source_item = "Zelkor_Copyed_Source_File_Path";
inline constexpr const char *clipboard_position_prefix = "Zelkor_Ctrl_";
inline constexpr const char *clipboard_check_item = "Zelkor_Copyed_Check";
inline constexpr int max_block_count = ZELKOR_MAX_BLOCKS;
// The most blocks one paste inserts.
inline constexpr int max_paste_count = 10000;

struct CopiedBlocks {
  std::string source_path;
  std::vector<int> positions;  // list positions in the source project, from 0
  std::string check;           // blocks_check of the copied blocks; "" when the file holds none
};

// The items of one block section, names and values as the store holds them (still shifted).
using StoredItems = std::vector<std::pair<std::string, std::string>>;

// Replaces the clipboard section of store with these blocks; other sections stay. False, with the
// store unchanged, when the store cannot hold the source path.
[[nodiscard]] bool put_copied_blocks(IniText store, const CopiedBlocks &blocks);

// The blocks a clipboard store names, each position once (in the order first named); none when its
// section is missing, or its count, path or a position is not usable (a damaged file then pastes
// nothing). *damaged (when given) is set when the count is there but no number from 0 to
// max_block_count.
std::optional<CopiedBlocks> read_copied_blocks(IniText store, bool *damaged = nullptr);

// True when every position names a block that the source project holds: below its block count,
// with a section that carries a type number.
bool source_holds_blocks(IniText source, const std::vector<int> &positions);

// A section or item name as the store holds it.
std::string shifted_name(const std::string &name);

// The blocks at these positions of the source, each as its section holds it.
std::vector<StoredItems> take_copied_blocks(IniText source, const std::vector<int> &positions);

// A check of the blocks' contents in their order (SHA-256, as hexadecimal text). The button id is
// left out: every rebuild of the view numbers the buttons anew.
std::string blocks_check(const std::vector<StoredItems> &blocks);

// The block count of a project store (strict decimal; missing or not a number: 0).
int block_count(IniText store);

}  // namespace paste

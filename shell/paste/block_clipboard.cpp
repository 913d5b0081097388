#include "block_clipboard.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "digest.h"
#include "ini_access.h"
#include "project_file.h"

namespace paste {

namespace {

constexpr int number_size = 200;

bool read_item(IniText store, const std::string &section, const std::string &item, char *buffer, int size) {
  int found = 0;
  Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section.c_str(),
                       item.c_str(), &found, buffer, size);
  return found == 1;
}

void put_item(IniText store, const std::string &item, const std::string &value) {
  Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, clipboard_section, item.c_str(),
                 value.c_str());
}

// A whole decimal number from 0 to limit.
std::optional<int> read_number(IniText store, const std::string &section, const std::string &item, int limit) {
  char text[number_size] = "";
  int value = 0;
  if (!read_item(store, section, item, text, sizeof text) || !zelkor_strict_decimal(text, &value) || value < 0 ||
      value > limit)
    return std::nullopt;
  return value;
}

std::string position_item(int k) { return clipboard_position_prefix + std::to_string(k); }

}  // namespace

bool put_copied_blocks(IniText store, const CopiedBlocks &blocks) {
  // Positions and counts are numbers; only the path may hold what the store refuses.
  if (!Zelkor_key_fits_Ini(ini_shift_1, clipboard_section, clipboard_source_item, blocks.source_path.c_str()))
    return false;
  Zelkor_delete_section_Ini(store, ini_shift_0, ini_shift_1, "", clipboard_section, "");
  put_item(store, clipboard_count_item, std::to_string(blocks.positions.size()));
  put_item(store, clipboard_source_item, blocks.source_path);
  for (std::size_t k = 0; k < blocks.positions.size(); ++k)
    put_item(store, position_item(static_cast<int>(k)), std::to_string(blocks.positions[k]));
  put_item(store, clipboard_check_item, blocks.check);
  return true;
}

std::optional<CopiedBlocks> read_copied_blocks(IniText store, bool *damaged) {
  bool ignored = false;
  bool &bad = damaged ? *damaged : ignored;
  char text[number_size];
  const auto count = read_number(store, clipboard_section, clipboard_count_item, max_block_count);
  bad = !count && read_item(store, clipboard_section, clipboard_count_item, text, sizeof text);
  if (!count) return std::nullopt;
  std::vector<char> path(1000, '\0');
  if (!read_item(store, clipboard_section, clipboard_source_item, path.data(), static_cast<int>(path.size())) ||
      path[0] == '\0')
    return std::nullopt;
  CopiedBlocks blocks{path.data(), {}, {}};
  // A position named again would paste its block again, as often as the file says.
  std::vector<bool> named(max_block_count, false);
  for (int k = 0; k < *count; ++k) {
    const auto position = read_number(store, clipboard_section, position_item(k), max_block_count - 1);
    if (!position) return std::nullopt;
    if (named[*position]) continue;
    named[*position] = true;
    blocks.positions.push_back(*position);
  }
  if (read_item(store, clipboard_section, clipboard_check_item, text, sizeof text)) blocks.check = text;
  return blocks;
}

std::string shifted_name(const std::string &name) {
  std::string shifted = name;
  for (char &c : shifted) c = static_cast<char>(static_cast<unsigned char>(c) + ini_shift_1);
  return shifted;
}

namespace {

StoredItems items_as_stored(IniText from, const std::string &section) {
  const std::string source = shifted_name(section);
  StoredItems items;
  const int count = Ini_NumberOfItems(from, source.c_str());
  for (int i = 1; i <= count; ++i) {
    char *name = nullptr, *value = nullptr;
    if (Ini_NthItemName(from, source.c_str(), i, &name) != 1) continue;
    std::string item = name;
    if (Ini_GetStringCopy(from, source.c_str(), item.c_str(), &value) != 1) continue;
    items.emplace_back(std::move(item), value);
    std::free(value);
  }
  return items;
}

// Each text with its length before it, so that no two different blocks give the same bytes.
void add_text(digest::Sha256 &sha, const std::string &text) {
  const std::uint64_t size = text.size();
  unsigned char length[8];
  for (int b = 0; b < 8; ++b) length[b] = static_cast<unsigned char>(size >> (8 * b));
  sha.add(length, sizeof length);
  sha.add(text.data(), text.size());
}

}  // namespace

std::vector<StoredItems> take_copied_blocks(IniText source, const std::vector<int> &positions) {
  std::vector<StoredItems> blocks;
  blocks.reserve(positions.size());
  for (int position : positions)
    blocks.push_back(items_as_stored(source, std::to_string(zelkor_block_section(position))));
  return blocks;
}

std::string blocks_check(const std::vector<StoredItems> &blocks) {
  const std::string button_id = shifted_name("zelkor_control_ID");
  digest::Sha256 sha;
  for (const StoredItems &block : blocks) {
    StoredItems items = block;
    std::erase_if(items, [&](const auto &item) { return item.first == button_id; });
    std::sort(items.begin(), items.end());
    add_text(sha, std::to_string(items.size()));
    for (const auto &[name, value] : items) {
      add_text(sha, name);
      add_text(sha, value);
    }
  }
  return sha.hex();
}

int block_count(IniText store) {
  return read_number(store, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", INT_MAX).value_or(0);
}

bool source_holds_blocks(IniText source, const std::vector<int> &positions) {
  const int count = block_count(source);
  char no[number_size];
  for (int position : positions)
    if (position >= count || !read_item(source, std::to_string(zelkor_block_section(position)), "zelkor_control_NO", no, sizeof no))
      return false;
  return true;
}

}  // namespace paste

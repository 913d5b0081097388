#include "column_text.h"

namespace column {

const blocks::BlockType* stored_block_type(std::string_view no_text) {
  // Compared as text: "05", " 5" or "5 " name no block.
  if (no_text.empty() || no_text.size() > 3 || no_text[0] == '0') return nullptr;
  int number = 0;
  for (char c : no_text) {
    if (c < '0' || c > '9') return nullptr;
    number = number * 10 + (c - '0');
  }
  return blocks::find_block_type(number);
}

std::string cut_gbk(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  std::size_t end = 0;
  while (end < limit) {
    const auto byte = static_cast<unsigned char>(text[end]);
    const std::size_t width = (byte >= 0x81 && byte <= 0xFE && end + 1 < text.size()) ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return std::string(text.substr(0, end));
}

std::string list_line_label(const ListBlock& block) {
  const blocks::BlockType* type = stored_block_type(block.no);
  std::string label;
  if (!type)
    label = block.cn_name;
  else if (type->number == blocks::library_block_type)
    label = block.library_name;
  else if (type->number == 2)
    label = std::string("自定义变量(") + block.parameter_2 + ")";
  else if (type->number == 4)
    label = "未定义";
  else
    label = type->button_label;
  return cut_gbk(label, list_label_limit);
}

namespace {

constexpr const char* export_separator = "\n   |   \n";

std::string export_text(const std::vector<std::string>& lines, const char* empty_line) {
  std::string text = "程序开始";
  text += export_separator;
  for (const std::string& line : lines) {
    text += (line.empty() && empty_line) ? empty_line : line;
    text += export_separator;
  }
  text += "程序结束";
  return text;
}

}  // namespace

std::string export_frame_text(const std::vector<std::string>& labels) {
  return export_text(labels, nullptr);
}

std::string export_comments_text(const std::vector<std::string>& comments) {
  return export_text(comments, "此控件无注释");
}

std::vector<std::optional<int>> arranged_lefts(const std::vector<ArrangeBlock>& list) {
  std::vector<std::optional<int>> lefts;
  lefts.reserve(list.size());
  int x = column_left;
  for (const ArrangeBlock& block : list) {
    const blocks::BlockType* type = stored_block_type(block.no);
    std::optional<int> left;
    if (type) {
      const bool library = type->number == blocks::library_block_type;
      const bool known_kind = block.library_kind == blocks::library_kind_start ||
                              block.library_kind == blocks::library_kind_end;
      if (!library || known_kind) {
        switch (blocks::block_role(*type, block.library_kind)) {
          case blocks::BlockRole::structure_start:
            left = x;
            x += indent_step;
            break;
          case blocks::BlockRole::structure_end:
            x -= indent_step;
            left = x;
            break;
          case blocks::BlockRole::plain:
            left = x;
            break;
        }
      }
    }
    lefts.push_back(left);
  }
  return lefts;
}

}  // namespace column

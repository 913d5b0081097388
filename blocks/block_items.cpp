#include "blocks/block_items.h"

namespace blocks {

const char* const input_refused_title = "brivale输入提示";

std::string parameter_item_name(int number) { return "zelkor_parameter_" + std::to_string(number); }

const std::string* find_item(const Items& items, std::string_view name) {
  for (const Item& item : items)
    if (item.name == name) return &item.value;
  return nullptr;
}

std::string text_too_long_message(std::string_view caption, std::size_t buffer) {
  return "您好！“" + std::string(caption) + "”的内容太长了，最多只能输入" + std::to_string(buffer - 1) +
         "个字节（一个汉字占两个字节），请修改后再点击确定！";
}

std::string fragment_too_long_message(std::size_t buffer) {
  return "您好！您输入的内容太长了，生成的程序超过了" + std::to_string(buffer - 1) +
         "个字节，请缩短后再点击确定！";
}

std::string check_inputs(std::initializer_list<Input> inputs, std::string_view comment) {
  for (const Input& in : inputs)
    if (in.text.size() >= in.buffer) return text_too_long_message(in.caption, in.buffer);
  if (comment.size() >= comment_buffer) return text_too_long_message("注释信息", comment_buffer);
  return {};
}

std::string check_built(std::string_view text, std::size_t buffer) {
  return text.size() >= buffer ? fragment_too_long_message(buffer) : std::string();
}

Items parameter_items(std::initializer_list<std::string_view> values, std::string_view comment) {
  Items items;
  int number = 1;
  for (std::string_view v : values) items.push_back({parameter_item_name(number++), std::string(v)});
  for (; number <= 5; ++number) items.push_back({parameter_item_name(number), "0"});
  items.push_back({comment_item, std::string(comment)});
  return items;
}

std::string join(std::initializer_list<std::string_view> pieces) {
  std::size_t size = 0;
  for (std::string_view p : pieces) size += p.size();
  std::string text;
  text.reserve(size);
  for (std::string_view p : pieces) text += p;
  return text;
}

BlockBuild first_refusal_or(std::initializer_list<std::string> refusals, Items items) {
  for (const std::string& r : refusals)
    if (!r.empty()) return {{}, r};
  return {std::move(items), {}};
}

}  // namespace blocks

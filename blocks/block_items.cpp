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

std::string control_byte_message(std::string_view caption) {
  return "您好！“" + std::string(caption) + "”中含有无法保存的控制字符，请删除后再点击确定！";
}

const char* const control_byte_in_input_message = "您好！您输入的内容中含有无法保存的控制字符，请删除后再点击确定！";

namespace {

bool holds_unstorable_byte(std::string_view text) { return text.find(unstorable_byte) != std::string_view::npos; }

std::string check_input(const Input& in) {
  if (in.text.size() >= in.buffer) return text_too_long_message(in.caption, in.buffer);
  if (holds_unstorable_byte(in.text)) return control_byte_message(in.caption);
  return {};
}

}  // namespace

std::string check_inputs(std::initializer_list<Input> inputs, std::string_view comment) {
  for (const Input& in : inputs)
    if (std::string refusal = check_input(in); !refusal.empty()) return refusal;
  return check_input({comment, comment_buffer, "注释信息"});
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
  for (const Item& item : items)
    if (holds_unstorable_byte(item.value)) return {{}, control_byte_in_input_message};
  return {std::move(items), {}};
}

}  // namespace blocks

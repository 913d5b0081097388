#include "codegen/messages.h"

namespace codegen::messages {

const char* const refused_title = "brivale-产生代码提示信息";

namespace {
const std::string not_generated = "，无法产生代码！\n";
const std::string file_left_out = "），这个子程序文件没有产生代码！\n";
const std::string block_left_out = "），这个控件没有产生代码！\n";
}  // namespace

std::string block_place(int index, const std::string& file) {
  std::string place = "第" + std::to_string(index + 1) + "个控件";
  return file.empty() ? place : "子程序文件" + file + "中的" + place;
}

std::string value_too_long(const std::string& place, const std::string& item, std::size_t limit) {
  return "您好，" + place + "的" + item + "超过" + std::to_string(limit) + "个字符" + not_generated;
}

std::string template_too_long(const std::string& section) {
  return "您好，代码模板" + section + "超过" + std::to_string(99999) + "个字符" + not_generated;
}

std::string c_text_too_long(const std::string& place) {
  return "您好，产生的C代码超过" + std::to_string(99999) + "个字符（在" + place + "处）" +
         not_generated;
}

std::string too_many_expanded_blocks(std::size_t limit, const std::string& place) {
  return "您好，子程序文件展开后的控件超过" + std::to_string(limit) + "个（在" + place + "处）" + not_generated;
}

std::string sub_program_calls_itself(const std::string& path) {
  return "您好，子程序文件" + path + "直接或间接地调用了它自己" + not_generated;
}

std::string sub_programs_nested_too_deep(std::size_t limit, const std::string& place) {
  return "您好，子程序文件嵌套超过" + std::to_string(limit) + "层（在" + place + "处）" + not_generated;
}

std::string sub_program_missing(const std::string& path, const std::string& place) {
  return "您好，找不到子程序文件：" + path + "（" + place + file_left_out;
}

std::string sub_program_unreadable(const std::string& path, const std::string& place) {
  return "您好，无法读取子程序文件：" + path + "（" + place + file_left_out;
}

std::string sub_program_outside(const std::string& path, const std::string& place) {
  return "您好，子程序文件路径" + path + "超出了程序目录（" + place + file_left_out;
}

std::string library_outside(const std::string& reference, const std::string& place) {
  return "您好，用户库文件路径" + reference + "超出了userlib目录（" + place + block_left_out;
}

std::string library_missing(const std::string& path, const std::string& place) {
  return "您好，找不到用户库文件：" + path + "（" + place + block_left_out;
}

std::string library_unreadable(const std::string& path, const std::string& place) {
  return "您好，无法读取用户库文件：" + path + "（" + place + block_left_out;
}

std::string library_block_missing(const std::string& reference, const std::string& block,
                                  const std::string& place) {
  return "您好，用户库文件" + reference + "中没有第" + block + "号控件（" + place + block_left_out;
}

std::string library_argument_count(const std::string& reference, const std::string& block,
                                   long long count, const std::string& place) {
  return "您好，用户库文件" + reference + "第" + block + "号控件的参数个数" + std::to_string(count) +
         "不在0到255之间（" + place + "）" + not_generated;
}

std::string blocks_without_code(int first, int last, const std::string& file) {
  std::string places = block_place(first, file);
  if (last > first) places += "至第" + std::to_string(last + 1) + "个控件";
  return "警告：" + places + "不在主程序或中断函数之中，没有产生代码！\n";
}

}  // namespace codegen::messages

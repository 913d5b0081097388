#include "blocks/block_builders.h"

namespace blocks {

const char* const variable_exists_message =
    "您好！您正在修改之前定义过的变量，如果您正在以这个名字重新定义新变量的话，此变量之前已经存在，"
    "请注意检查！点击Variety按钮查看已有变量！";
const char* const variable_exists_title = "变量已存在提示信息";

namespace {

bool is_gbk_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// Case-blind for ASCII letters only; the trail byte of a double-byte character is never folded.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (is_gbk_lead(ca) && i + 1 < a.size()) {
      if (ca != cb || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (fold(ca) != fold(cb)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool variable_name_listed(std::span<const std::string> listed, std::string_view name) {
  for (const std::string& entry : listed)
    if (same_name(entry, name)) return true;
  return false;
}

BlockBuild build_define_variable(std::string_view c_type, std::string_view name,
                                 std::string_view initial_value, std::string_view comment) {
  return first_refusal_or({check_inputs({{c_type, buffer_100, "变量类型"},
                                         {name, buffer_100, "变量名"},
                                         {initial_value, buffer_100000, "变量初值"}},
                                        comment)},
                          parameter_items({c_type, name, initial_value}, comment));
}

BlockBuild build_set_variable(std::string_view name, std::string_view value, std::string_view comment) {
  // The assignment is built in the name's buffer.
  std::string fragment = join({"\n", name, "=", value, ";\n"});
  return first_refusal_or({check_inputs({{name, buffer_1000, "变量名"}, {value, buffer_1000, "设定值"}},
                                        comment),
                           check_built(fragment, buffer_1000)},
                          parameter_items({fragment, name, value}, comment));
}

}  // namespace blocks

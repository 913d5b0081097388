#include <algorithm>
#include <cstdio>

#include "blocks/block_builders.h"

namespace blocks {
namespace {

BlockBuild compare_start(std::string_view keyword, std::string_view operand_1, std::string_view op,
                         std::string_view operand_2, std::string_view comment,
                         std::string_view caption_1, std::string_view caption_op,
                         std::string_view caption_2) {
  std::string fragment = join({keyword, "(", operand_1, op, operand_2, ")\n{\n"});
  return first_refusal_or({check_inputs({{operand_1, buffer_1000, caption_1},
                                         {op, buffer_1000, caption_op},
                                         {operand_2, buffer_1000, caption_2}},
                                        comment),
                           check_built(fragment, buffer_1000)},
                          parameter_items({fragment, operand_1, op, operand_2}, comment));
}

bool in_use(std::span<const std::string> names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

BlockBuild build_if_start(std::string_view operand_1, std::string_view op, std::string_view operand_2,
                          std::string_view comment) {
  return compare_start("if", operand_1, op, operand_2, comment, "IF结构比较变量1",
                       "IF条件二个变量比较关系符", "IF结构比较变量2");
}

BlockBuild build_while_start(std::string_view operand_1, std::string_view op,
                             std::string_view operand_2, std::string_view comment) {
  return compare_start("while", operand_1, op, operand_2, comment, "WHILE结构比较参数1",
                       "while循环二个变量比较关系符", "WHILE结构比较参数2");
}

std::string for_loop_variable_name(const BlockClock& now, std::span<const std::string> names_in_use) {
  char digits[80];
  std::snprintf(digits, sizeof digits, "for_%i%i%i%i%i%i", now.year, now.month, now.day, now.hour,
                now.minute, now.second);
  std::string name = digits;
  // The bare name never contains a second '_', so a suffixed name cannot equal any bare one.
  for (int suffix = 2; in_use(names_in_use, name); ++suffix)
    name = std::string(digits) + "_" + std::to_string(suffix);
  return name;
}

BlockBuild build_for_start(std::string_view count, std::string_view comment, const BlockClock& now,
                           std::span<const std::string> names_in_use) {
  std::string v = for_loop_variable_name(now, names_in_use);
  std::string fragment = join({"\nfor(", v, "=0;", v, "<", count, ";", v, "++)\n{\n"});
  return first_refusal_or({check_inputs({{count, buffer_1000, "FOR循环次数"}}, comment),
                           check_built(fragment, buffer_1000)},
                          parameter_items({fragment, v, count}, comment));
}

}  // namespace blocks

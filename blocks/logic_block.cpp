#include "blocks/block_builders.h"

namespace blocks {

BlockBuild build_logic(std::string_view result, std::string_view operand_1, std::string_view op,
                       std::string_view operand_2, std::string_view comment) {
  std::string fragment = join({"\n", result, "=", operand_1, op, operand_2, ";\n"});
  return first_refusal_or({check_inputs({{result, buffer_10000, "运算结果存放处"},
                                         {operand_1, buffer_10000, "运算变量1"},
                                         {op, buffer_10000, "运算符"},
                                         {operand_2, buffer_10000, "运算变量2"}},
                                        comment),
                           check_built(fragment, buffer_100000)},
                          parameter_items({fragment, result, operand_1, op, operand_2}, comment));
}

}  // namespace blocks

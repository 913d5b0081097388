#include "blocks/block_builders.h"

namespace blocks {

BlockBuild build_set_io(std::string_view pin, std::string_view value, std::string_view comment) {
  std::string fragment = join({pin, "=", value, ";\n"});
  return first_refusal_or({check_inputs({{pin, buffer_1000, "请选择IO口"}, {value, buffer_1000, "IO设定值"}},
                                        comment),
                           check_built(fragment, buffer_1000)},
                          parameter_items({fragment, pin, value}, comment));
}

BlockBuild build_get_io(std::string_view pin, std::string_view variable, std::string_view comment) {
  std::string fragment = join({variable, "=", pin, ";\n"});
  return first_refusal_or(
      {check_inputs({{pin, buffer_1000, "请选择IO口"}, {variable, buffer_1000, "读回来的IO值存放到变量名"}},
                    comment),
       check_built(fragment, buffer_1000)},
      parameter_items({fragment, pin, variable}, comment));
}

}  // namespace blocks

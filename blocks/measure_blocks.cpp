#include "blocks/block_builders.h"

namespace blocks {

// Generation builds the statements of these blocks from the raw values and a call template.

BlockBuild build_get_ad_value(std::string_view variable, std::string_view channel,
                              std::string_view comment) {
  return first_refusal_or({check_inputs({{variable, buffer_1000, "AD值存放到变量名"},
                                         {channel, buffer_1000, "请输入欲采集的通道号"}},
                                        comment)},
                          parameter_items({variable, channel}, comment));
}

BlockBuild build_get_temperature(std::string_view variable, std::string_view comment) {
  return first_refusal_or({check_inputs({{variable, buffer_1000, "温度值存放到变量名"}}, comment)},
                          parameter_items({variable}, comment));
}

}  // namespace blocks

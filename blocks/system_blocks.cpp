#include "blocks/block_builders.h"

namespace blocks {

BlockBuild build_system_init(int source, std::string_view comment) {
  return first_refusal_or({check_inputs({}, comment)},
                          {{parameter_item_name(1), std::to_string(source)},
                           {comment_item, std::string(comment)}});
}

}  // namespace blocks

namespace blocks {

BlockBuild build_user_code(std::string_view text, std::string_view comment) {
  // The re-open text keeps the leading line feed, so every confirm adds one more.
  std::string reopen_text = join({"\n", text});
  std::string fragment = reopen_text + "\n";
  return first_refusal_or({check_inputs({{text, buffer_100000, "请输入您的程序"}}, comment),
                           check_built(fragment, buffer_100000)},
                          parameter_items({fragment, reopen_text}, comment));
}

BlockBuild build_sub_file(std::string_view path, std::string_view comment) {
  return first_refusal_or({check_inputs({{path, buffer_1000, "请选择文件路径"}}, comment)},
                          parameter_items({path}, comment));
}

}  // namespace blocks

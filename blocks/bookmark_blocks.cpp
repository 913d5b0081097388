#include "blocks/block_builders.h"

namespace blocks {
namespace {

BlockBuild bookmark(std::string_view label, std::string fragment, std::string_view caption,
                    std::string_view comment) {
  return first_refusal_or({check_inputs({{label, buffer_1000, caption}}, comment),
                           check_built(fragment, buffer_1000)},
                          parameter_items({fragment, label}, comment));
}

}  // namespace

BlockBuild build_set_bookmark(std::string_view label, std::string_view comment) {
  return bookmark(label, join({label, ":\n"}), "标签名", comment);
}

BlockBuild build_goto_bookmark(std::string_view label, std::string_view comment) {
  return bookmark(label, join({"goto ", label, ";\n"}), "欲跳转到的标签名", comment);
}

}  // namespace blocks

#include "blocks/block_builders.h"

namespace blocks {

BlockBuild build_system_init(int source, std::string_view comment) {
  return first_refusal_or({check_inputs({}, comment)},
                          {{parameter_item_name(1), std::to_string(source)},
                           {comment_item, std::string(comment)}});
}

}  // namespace blocks

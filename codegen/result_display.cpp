#include "codegen/result_display.h"

#include <algorithm>
#include <climits>

namespace codegen {

ResultDisplay result_display(const Generation& generation, bool back_end_failed, bool output_to_show) {
  ResultDisplay d;
  d.show_c_text = generation.c_text_may_be_shown();
  d.show_messages = back_end_failed || output_to_show || !generation.messages.empty();
  return d;
}

int open_source_sum_value(const Generation& generation) {
  const long long sum = std::clamp<long long>(generation.open_source_sum, INT_MIN, INT_MAX);
  if (generation.closed_source && sum == 0) return 1;
  return static_cast<int>(sum);
}

}  // namespace codegen

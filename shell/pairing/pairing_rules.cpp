#include "pairing_rules.h"

namespace pairing {

std::vector<Pair> pairs_from_items(int count, const std::function<std::string(int)>& item) {
  std::vector<Pair> pairs;
  for (int k = 1; k <= count; k += 2) pairs.push_back({item(k), item(k + 1)});
  return pairs;
}

std::optional<std::string> end_label_of(const std::vector<Pair>& table, const std::string& label) {
  for (const Pair& pair : table) {
    if (pair.start == label) return pair.end;
    if (pair.end == label) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<int> matching_end(const std::vector<std::string>& labels, int start, const std::string& end_label) {
  if (start < 0 || start >= static_cast<int>(labels.size())) return std::nullopt;
  const std::string& start_label = labels[start];
  int depth = 1;
  for (int i = start + 1; i < static_cast<int>(labels.size()); ++i) {
    if (labels[i] == start_label) ++depth;
    if (labels[i] == end_label) {
      if (depth != 0) --depth;
      if (depth == 0) return i;
    }
  }
  return std::nullopt;
}

}  // namespace pairing

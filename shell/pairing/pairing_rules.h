// Structure pairing worked out on texts alone: the table of start and end labels, which line ends
// the structure a start line opens, and and so which starts have no end.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pairing {

struct Pair {
  std::string start;
  std::string end;
};

// Rows of the table from the numbered items of the pairing file: item k (odd) and k + 1 make a
// row, for k = 1, 3, ... up to count. An odd count leaves the last row's end as the item after it
// (normally missing, so empty).
std::vector<Pair> pairs_from_items(int count, const std::function<std::string(int)>& item);

// The end label the table pairs with label, when label is a start: the first cell (row by row,
// start before end) whose text equals it must be a start cell.
std::optional<std::string> end_label_of(const std::vector<Pair>& table, const std::string& label);

// The line that closes the structure opened at line start, counting nested structures of the
// same kind; none when the program ends first.
std::optional<int> matching_end(const std::vector<std::string>& labels, int start, const std::string& end_label);

}  // namespace pairing

// Expected item lists written out the way a block section holds them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blocks/block_items.h"

namespace blocks::test {

// "zelkor_parameter_1".. with the given values in order, then the comment item.
inline Items stored(const std::vector<std::string>& parameters, const std::string& comment) {
  Items items;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    items.push_back({"zelkor_parameter_" + std::to_string(i + 1), parameters[i]});
  items.push_back({"zelkor_user_explain_textbox", comment});
  return items;
}

inline std::string bytes_of(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += hex[c >> 4];
    out += hex[c & 15];
    out += ' ';
  }
  return out;
}

// One builder call and the items it must give.
struct Case {
  const char* what;
  std::function<BlockBuild()> build;
  Items expected;
};

inline void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    BlockBuild b = c.build();
    EXPECT_TRUE(b.ok()) << c.what << ": " << b.error;
    EXPECT_EQ(b.items, c.expected) << c.what;
  }
}

}  // namespace blocks::test

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blocks/block_builders.h"

using namespace blocks;

namespace {

// One text field driven to its limit: `longest` bytes are stored exactly, one more is refused.
struct Limit {
  const char* what;
  std::function<BlockBuild(const std::string&)> build;
  const char* item;          // where the text is stored as it is
  std::size_t longest;
  const char* refusal_mark;  // part of the refusal message
};

const BlockClock clock_2009{2009, 3, 7, 9, 5, 2};
const char* const fragment_refusal = "生成的程序超过了999个字节";

std::vector<Limit> limits() {
  return {
      {"define type", [](auto& s) { return build_define_variable(s, "n", "0", ""); }, "zelkor_parameter_1", 99, "“变量类型”"},
      {"define name", [](auto& s) { return build_define_variable("int", s, "0", ""); }, "zelkor_parameter_2", 99, "“变量名”"},
      {"define initial value", [](auto& s) { return build_define_variable("int", "n", s, ""); }, "zelkor_parameter_3", 99999, "“变量初值”"},
      {"set variable name", [](auto& s) { return build_set_variable(s, "1", ""); }, "zelkor_parameter_2", 994, fragment_refusal},
      {"set variable value", [](auto& s) { return build_set_variable("x", s, ""); }, "zelkor_parameter_3", 994, fragment_refusal},
      {"set bookmark", [](auto& s) { return build_set_bookmark(s, ""); }, "zelkor_parameter_2", 997, fragment_refusal},
      {"goto bookmark", [](auto& s) { return build_goto_bookmark(s, ""); }, "zelkor_parameter_2", 992, fragment_refusal},
      {"set io value", [](auto& s) { return build_set_io("P0", s, ""); }, "zelkor_parameter_3", 994, fragment_refusal},
      {"get io variable", [](auto& s) { return build_get_io("P0", s, ""); }, "zelkor_parameter_3", 994, fragment_refusal},
      {"if operand 1", [](auto& s) { return build_if_start(s, "==", "", ""); }, "zelkor_parameter_2", 990, fragment_refusal},
      {"while operand 2", [](auto& s) { return build_while_start("", ">", s, ""); }, "zelkor_parameter_4", 988, fragment_refusal},
      {"for count", [](auto& s) { return build_for_start(s, "", clock_2009, {}); }, "zelkor_parameter_3", 944, fragment_refusal},
      {"comment", [](auto& s) { return build_set_bookmark("a", s); }, "zelkor_user_explain_textbox", 49999, "“注释信息”"},
      {"system init comment", [](auto& s) { return build_system_init(0, s); }, "zelkor_user_explain_textbox", 49999, "“注释信息”"},
  };
}

const std::string* value_of(const BlockBuild& b, const char* item) {
  for (const Item& i : b.items)
    if (i.name == item) return &i.value;
  return nullptr;
}

}  // namespace

TEST(InputLimits, LongestTextIsStoredExactlyAndOneMoreByteIsRefused) {
  for (const Limit& l : limits()) {
    std::string fits(l.longest, 'x');
    fits.front() = 'a';
    fits.back() = 'z';
    BlockBuild ok = l.build(fits);
    ASSERT_TRUE(ok.ok()) << l.what << ": " << ok.error;
    ASSERT_NE(value_of(ok, l.item), nullptr) << l.what;
    EXPECT_EQ(*value_of(ok, l.item), fits) << l.what;

    BlockBuild refused = l.build(fits + "x");
    EXPECT_FALSE(refused.ok()) << l.what;
    EXPECT_TRUE(refused.items.empty()) << l.what;
    EXPECT_NE(refused.error.find(l.refusal_mark), std::string::npos) << l.what << ": " << refused.error;
  }
}

TEST(InputLimits, FieldOverItsBufferIsNamedBeforeTheFragment) {
  BlockBuild b = build_set_variable(std::string(1000, 'n'), "", "");
  EXPECT_EQ(b.error, "您好！“变量名”的内容太长了，最多只能输入999个字节（一个汉字占两个字节），请修改后再点击确定！");
  b = build_set_variable(std::string(996, 'n'), "", "");
  EXPECT_EQ(b.error, "您好！您输入的内容太长了，生成的程序超过了999个字节，请缩短后再点击确定！");
  EXPECT_TRUE(build_set_variable(std::string(995, 'n'), "", "").ok());
}

TEST(InputLimits, DoubleByteCharactersCountTwoBytes) {
  std::string name;
  for (int i = 0; i < 49; ++i) name += "变";
  ASSERT_EQ(name.size(), 98u);
  EXPECT_TRUE(build_define_variable("int", name + "a", "0", "").ok());
  EXPECT_FALSE(build_define_variable("int", name + "变", "0", "").ok());
}

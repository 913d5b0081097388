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
  const char* item;          // where the text is stored
  std::size_t longest;
  const char* refusal_mark;  // part of the refusal message
};

const BlockClock clock_2009{2009, 3, 7, 9, 5, 2};
const char* const fragment_refusal = "生成的程序超过了999个字节";
const char* const fragment_refusal_9999 = "生成的程序超过了9999个字节";
const char* const fragment_refusal_99999 = "生成的程序超过了99999个字节";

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
      {"A/D variable", [](auto& s) { return build_get_ad_value(s, "1", ""); }, "zelkor_parameter_1", 999, "“AD值存放到变量名”"},
      {"A/D channel", [](auto& s) { return build_get_ad_value("v", s, ""); }, "zelkor_parameter_2", 999, "“请输入欲采集的通道号”"},
      {"temperature variable", [](auto& s) { return build_get_temperature(s, ""); }, "zelkor_parameter_1", 999, "“温度值存放到变量名”"},
      {"delay", [](auto& s) { return build_time_delay(s, ""); }, "zelkor_parameter_1", 99, "“请输入需要延时的毫秒数(ms)”"},
      {"serial data", [](auto& s) { return build_com_send_data(s, ""); }, "zelkor_parameter_1", 999, "“欲发送的数据或变量名(一次发送一字节)”"},
      {"serial text declaration", [](auto& s) { return build_com_send_chinese(s, "", 1, 1); }, "zelkor_parameter_5", 238, fragment_refusal},
      {"user code", [](auto& s) { return build_user_code(s, ""); }, "zelkor_parameter_2", 99997, fragment_refusal_99999},
      {"external interrupt routine", [](auto& s) { return build_external_interrupt_start(1, s, ""); }, "zelkor_parameter_3", 99966, fragment_refusal_99999},
      {"timer routine", [](auto& s) { return build_timer_interrupt_start(1, s, 1, 50000, ""); }, "zelkor_parameter_1", 99878, fragment_refusal_99999},
      {"logic result", [](auto& s) { return build_logic(s, "a", "&", "b", ""); }, "zelkor_parameter_2", 9999, "“运算结果存放处”"},
      {"logic operand 2", [](auto& s) { return build_logic("r", "a", "&", s, ""); }, "zelkor_parameter_5", 9999, "“运算变量2”"},
      {"IIC SDA", [](auto& s) { return build_init_iic(s, "P0^1", ""); }, "zelkor_parameter_2", 999, "“请选择IO口作为SDA”"},
      {"IIC write array", [](auto& s) { return build_write_iic(s, "", "", "", "AT2402", ""); }, "zelkor_parameter_2", 9977, fragment_refusal_9999},
      {"IIC read device address", [](auto& s) { return build_read_iic("b", "1", "0", s, "AT2402", ""); }, "zelkor_parameter_5", 999, "“需要读的IIC器件物理地址”"},
      {"sub file path", [](auto& s) { return build_sub_file(s, ""); }, "zelkor_parameter_1", 999, "“请选择文件路径”"},
      {"external interrupt comment", [](auto& s) { return build_init_external_interrupt(1, 1, 1, s); }, "zelkor_user_explain_textbox", 49999, "“注释信息”"},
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
    BlockBuild ok = l.build(fits);
    ASSERT_TRUE(ok.ok()) << l.what << ": " << ok.error;
    const std::string* stored = value_of(ok, l.item);
    ASSERT_NE(stored, nullptr) << l.what;
    // Stored unchanged, alone or inside the fragment that holds it.
    EXPECT_NE(stored->find(fits), std::string::npos) << l.what;

    BlockBuild refused = l.build(fits + "x");
    EXPECT_FALSE(refused.ok()) << l.what;
    EXPECT_TRUE(refused.items.empty()) << l.what;
    EXPECT_NE(refused.error.find(l.refusal_mark), std::string::npos) << l.what << ": " << refused.error;
  }
}

// A text box takes a pasted control byte that the store cannot hold: it is refused like an over-long
// text, naming the field where the builder checks the field itself.
TEST(InputLimits, TheUnstorableControlByteIsRefusedInEveryField) {
  const std::string text = std::string("a") + unstorable_byte + "b";
  for (const Limit& l : limits()) {
    BlockBuild refused = l.build(text);
    EXPECT_FALSE(refused.ok()) << l.what;
    EXPECT_TRUE(refused.items.empty()) << l.what;
    EXPECT_NE(refused.error.find("含有无法保存的控制字符"), std::string::npos) << l.what;
    const std::string_view mark = l.refusal_mark, quote = "“";
    if (mark.starts_with(quote)) {
      EXPECT_EQ(refused.error, control_byte_message(mark.substr(quote.size(), mark.size() - 2 * quote.size())))
          << l.what;
    }
  }
  EXPECT_EQ(control_byte_message("变量名"), "您好！“变量名”中含有无法保存的控制字符，请删除后再点击确定！");
  // Where no field is checked by itself, the built items are.
  EXPECT_EQ(build_init_iic(text, "P0^1", "").error, control_byte_message("请选择IO口作为SDA"));
  EXPECT_EQ(first_refusal_or({}, {{"zelkor_parameter_1", text}}).error, control_byte_in_input_message);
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

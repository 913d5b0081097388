#include "blocks/block_builders.h"

namespace blocks {

const char* const com_send_chinese_title = "BRIVALE输入中文长度提示!";

BlockBuild build_time_delay(std::string_view milliseconds, std::string_view comment) {
  return first_refusal_or(
      {check_inputs({{milliseconds, buffer_100, "请输入需要延时的毫秒数(ms)"}}, comment)},
      parameter_items({milliseconds}, comment));
}

BlockBuild build_com_send_data(std::string_view data, std::string_view comment) {
  return first_refusal_or(
      {check_inputs({{data, buffer_1000, "欲发送的数据或变量名(一次发送一字节)"}}, comment)},
      parameter_items({data}, comment));
}

namespace {

// The bytes as signed decimal numbers joined by ",": a byte of 128 or more reads as its value - 256.
std::string signed_byte_list(std::string_view text) {
  std::string list;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i) list += ',';
    list += std::to_string(static_cast<int>(static_cast<signed char>(text[i])));
  }
  return list;
}

}  // namespace

BlockBuild build_com_send_chinese(std::string_view text, std::string_view comment, long loop_number,
                                  long array_number) {
  if (text.empty()) return {{}, "您好！请先输入欲发送的中文，再点击确定！"};
  const std::string length = std::to_string(text.size());
  const std::string v = "for_" + std::to_string(loop_number);
  const std::string a = "zelkor_com_array_name_" + std::to_string(array_number);
  std::string code = join({"\nES=0;\nfor(", v, "=0;", v, "<", length, ";", v, "++)\n{\n", "\nSBUF=", a,
                           "[", v, "];\n", ";\nwhile(TI==0);\nTI=0;\n", "}\nES=1;\n"});
  std::string declaration =
      join({"\nuchar code ", a, "[", length, "]={", signed_byte_list(text), "};\n"});
  return first_refusal_or({check_inputs({{text, buffer_10000, "请输入欲发送的中文"}}, comment),
                           check_built(code, buffer_1000), check_built(declaration, buffer_1000)},
                          parameter_items({code, declaration, v, length, text}, comment));
}

std::string com_send_chinese_message(std::string_view length_text) {
  return join({"您好，您输入的中文的长度是", length_text, "字节，谢谢!"});
}

}  // namespace blocks

#include "blocks/samples/typical_blocks.h"

#include <string>

#include "blocks/block_types.h"

namespace blocks {
namespace {

Items with_comment(std::vector<std::string> parameters, const char* comment) {
  Items items;
  for (std::size_t i = 0; i < parameters.size(); ++i)
    items.push_back({parameter_item_name(static_cast<int>(i) + 1), parameters[i]});
  if (comment) items.push_back({comment_item, comment});
  return items;
}

Items inserted(const char* first) { return with_comment({first, "0", "0", "0", "0"}, nullptr); }

const char* const end_fragment = "\n}\n";

std::vector<TypicalBlock> make() {
  const std::string notice = system_init_notice;
  return {
      {1, "system initialisation, as placed", with_comment({notice, notice, notice, notice, notice}, nullptr)},
      {2, "unsigned char count=0", with_comment({"unsigned char", "count", "0", "0", "0"}, "计数器")},
      {3, "serial initialisation", inserted("0")},
      {4, "timer initialisation", inserted("0")},
      {5, "x=5", with_comment({"\nx=5;\n", "x", "5", "0", "0"}, "赋值")},
      {6, "label loop1", with_comment({"loop1:\n", "loop1", "0", "0", "0"}, "")},
      {7, "goto loop1", with_comment({"goto loop1;\n", "loop1", "0", "0", "0"}, "")},
      {8, "A/D initialisation", inserted("0")},
      {9, "A/D channel 3 into adv", with_comment({"adv", "3", "0", "0", "0"}, "")},
      {10, "temperature into temp", with_comment({"temp", "0", "0", "0", "0"}, "")},
      {11, "P1_3=0", with_comment({"P1_3=0;\n", "P1_3", "0", "0", "0"}, "点亮")},
      {12, "k=P2", with_comment({"k=P2;\n", "P2", "k", "0", "0"}, "")},
      {13, "if(a>10)", with_comment({"if(a>10)\n{\n", "a", ">", "10", "0"}, "")},
      {14, "if end", inserted(end_fragment)},
      {15, "else start", inserted("\nelse\n{\n")},
      {16, "else end", inserted(end_fragment)},
      {17, "while(1==1)", with_comment({"while(1==1)\n{\n", "1", "==", "1", "0"}, "")},
      {18, "while end", inserted(end_fragment)},
      {19, "send 0x55", with_comment({"0x55", "0", "0", "0", "0"}, "")},
      {20, "send 中文 (loop 1, array 1)",
       with_comment({"\nES=0;\nfor(for_1=0;for_1<4;for_1++)\n{\n\nSBUF=zelkor_com_array_name_1[for_1];\n"
                     ";\nwhile(TI==0);\nTI=0;\n}\nES=1;\n",
                     "\nuchar code zelkor_com_array_name_1[4]={-42,-48,-50,-60};\n", "for_1", "4", "中文"},
                    "")},
      {21, "for 10 passes at 2009-03-07 09:05:02",
       with_comment({"\nfor(for_200937952=0;for_200937952<10;for_200937952++)\n{\n", "for_200937952", "10",
                     "0", "0"},
                    "")},
      {22, "for end", inserted(end_fragment)},
      {23, "wait 500 ms", with_comment({"500", "0", "0", "0", "0"}, "")},
      {24, "user code P1=0x55", with_comment({"\nP1=0x55\n", "\nP1=0x55", "0", "0", "0"}, "")},
      {25, "INT0, falling edge, open",
       with_comment({"\nEA=1;\n\nIT0=1;\n\nEX0=1;\n", "1", "1", "1", "0"}, "")},
      {26, "INT1 routine P1=0;",
       with_comment({"\nvoid Exirq1(void) interrupt 2\n{\nP1=0;", "2", "P1=0;", "0", "0"}, "")},
      {27, "external interrupt end", inserted(end_fragment)},
      {28, "timer 0 every 50000 us, routine P1=~P1",
       with_comment({"\n\nvoid init_timer0()\n{\nEA=1;\nET0=1;\nTH0=-180;\nTL0=-0;\nTMOD=0x01;\n}\n"
                     "\nvoid timer_0(void) interrupt 1\n{\nTH0=-180;\nTL0=-0;\nP1=~P1;\n",
                     "1", "50000", "0", "0"},
                    "")},
      {29, "timer interrupt end", inserted(end_fragment)},
      {30, "start timer 0", with_comment({"\nEA=1;\nTR0=1;\n", "1", "1", "0", "0"}, "")},
      {31, "c=a<<2", with_comment({"\nc=a<<2;\n", "c", "a", "<<", "2"}, "")},
      {32, "I2C on P1^0 and P1^1",
       with_comment({"\nenum  eepromtype {AT2401,AT2402,AT2404,AT2408,AT2416,AT2432,AT2464,AT24128,AT24256};"
                     "/*器件的型号*/\n#define zelkor_iic_initialize 0xaa\nsbit SDA=P1^0;\nsbit SCL=P1^1;\n",
                     "P1^0", "P1^1", "0", "0"},
                    "")},
      {33, "write 8 bytes of buf",
       with_comment({"\n\nRW24xx(buf,8,0x10,0xa0,AT2402);\n", "buf", "8", "0x10", "0xa0", "AT2402"}, "")},
      {34, "read 8 bytes into buf",
       with_comment({"\nRW24xx(buf,8,0x10,0xa0|0x01,AT2402);\n", "buf", "8", "0x10", "0xa0", "AT2402"}, "")},
      {35, "call sub.vlx", with_comment({"sub.vlx", "0", "0", "0", "0"}, "")},
  };
}

}  // namespace

const std::vector<TypicalBlock>& typical_blocks() {
  static const std::vector<TypicalBlock> samples = make();
  return samples;
}

const TypicalBlock* typical_block(int type) {
  for (const TypicalBlock& b : typical_blocks())
    if (b.type == type) return &b;
  return nullptr;
}

Items typical_init_config_items() { return {{"zelkor_parameter_1", "0"}, {comment_item, "系统初始化"}}; }

}  // namespace blocks

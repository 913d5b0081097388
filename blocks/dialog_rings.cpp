#include "blocks/dialog_rings.h"

namespace blocks {
namespace {

std::vector<TextRingItem> port_bits(char separator) {
  std::vector<TextRingItem> items;
  for (char port = '0'; port <= '3'; ++port)
    for (char bit = '0'; bit <= '7'; ++bit)
      items.push_back({std::string{'P', port, '_', bit}, std::string{'P', port, separator, bit}});
  return items;
}

TextRing io_pins() {
  TextRing ring{{{"P0", "P0"}, {"P1", "P1"}, {"P2", "P2"}, {"P3", "P3"}}, 0};
  for (TextRingItem& pin : port_bits('_')) ring.items.push_back(std::move(pin));
  return ring;
}

}  // namespace

const TextRing& variable_type_ring() {
  static const TextRing ring{{{"整型", "int"},
                              {"无符号整型", "unsigned int"},
                              {"字符型", "char"},
                              {"无符号字符型", "unsigned char"},
                              {"双精度浮点数(double)", "double"}},
                             3};
  return ring;
}

const TextRing& compare_operator_ring() {
  static const TextRing ring{{{"等于", "=="},
                              {"大于", ">"},
                              {"小于", "<"},
                              {"大于等于", ">="},
                              {"小于等于", "<="},
                              {"不等于", "!="}},
                             0};
  return ring;
}

const TextRing& io_pin_ring() {
  static const TextRing ring = io_pins();
  return ring;
}

const TextRing& logic_operator_ring() {
  static const TextRing ring{
      {{"与", "&"}, {"或", "|"}, {"异或", "^"}, {"左移位", "<<"}, {"右移位", ">>"}}, 4};
  return ring;
}

const TextRing& iic_sda_ring() {
  static const TextRing ring{port_bits('^'), 0};
  return ring;
}

const TextRing& iic_scl_ring() {
  static const TextRing ring{port_bits('^'), 1};
  return ring;
}

const TextRing& iic_device_ring() {
  static const TextRing ring{{{"AT2401", "AT2401"},
                              {"AT2402", "AT2402"},
                              {"AT2404", "AT2404"},
                              {"AT2408", "AT2408"},
                              {"AT2416", "AT2416"},
                              {"AT2432", "AT2432"},
                              {"AT2464", "AT2464"},
                              {"AT24128", "AT24128"},
                              {"AT24256", "AT24256"}},
                             1};
  return ring;
}

const IntRing& init_source_ring() {
  static const IntRing ring{{{"系统默认初始化程序", 0}, {"外部初始化节点程序", 1}}};
  return ring;
}

const IntRing& interrupt_number_ring() {
  static const IntRing ring{{{"外部中断0", 1}, {"外部中断1", 2}}};
  return ring;
}

const IntRing& interrupt_trigger_ring() {
  static const IntRing ring{{{"下降沿触发", 1}, {"低电平触发", 2}}};
  return ring;
}

const IntRing& open_state_ring() {
  static const IntRing ring{{{"打开", 1}, {"关闭", 2}}};
  return ring;
}

const IntRing& timer_number_ring() {
  static const IntRing ring{{{"定时器0", 1}, {"定时器1", 2}}};
  return ring;
}

}  // namespace blocks

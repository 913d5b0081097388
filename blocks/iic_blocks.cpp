#include "blocks/block_builders.h"

namespace blocks {
namespace {

constexpr std::string_view iic_header =
    "\nenum  eepromtype {AT2401,AT2402,AT2404,AT2408,AT2416,AT2432,AT2464,AT24128,AT24256};/*器件的型号*/\n"
    "#define zelkor_iic_initialize 0xaa\n";

struct IicCaptions {
  const char* device_address;
  const char* start_address;
  const char* array;
  const char* byte_count;
};

BlockBuild transfer(std::string fragment, const IicCaptions& captions, std::string_view array,
                    std::string_view byte_count, std::string_view start_address,
                    std::string_view device_address, std::string_view device_type,
                    std::string_view comment) {
  return first_refusal_or(
      {check_inputs({{array, buffer_10000, captions.array},
                     {byte_count, buffer_1000, captions.byte_count},
                     {start_address, buffer_10000, captions.start_address},
                     {device_address, buffer_1000, captions.device_address},
                     {device_type, buffer_1000, "请选择IIC器件类型(没有列出的请选择存储空间大小相等即可)"}},
                    comment),
       check_built(fragment, buffer_10000)},
      parameter_items({fragment, array, byte_count, start_address, device_address, device_type}, comment));
}

}  // namespace

BlockBuild build_init_iic(std::string_view sda, std::string_view scl, std::string_view comment) {
  std::string fragment = join({iic_header, "sbit SDA=", sda, ";\n", "sbit SCL=", scl, ";\n"});
  return first_refusal_or({check_inputs({{sda, buffer_1000, "请选择IO口作为SDA"},
                                         {scl, buffer_1000, "请选择IO口作为SCL"}},
                                        comment),
                           check_built(fragment, buffer_10000)},
                          parameter_items({fragment, sda, scl}, comment));
}

BlockBuild build_write_iic(std::string_view array, std::string_view byte_count,
                           std::string_view start_address, std::string_view device_address,
                           std::string_view device_type, std::string_view comment) {
  return transfer(join({"\n", "\nRW24xx(", array, ",", byte_count, ",", start_address, ",", device_address,
                        ",", device_type, ");\n"}),
                  {"需要写的IIC器件物理地址", "需要写的IIC存储单元开始地址", "待发送的数组名(必须是数组)",
                   "需要发送的数据长度(字节)"},
                  array, byte_count, start_address, device_address, device_type, comment);
}

BlockBuild build_read_iic(std::string_view array, std::string_view byte_count,
                          std::string_view start_address, std::string_view device_address,
                          std::string_view device_type, std::string_view comment) {
  // The read bit is set on the device address the routine receives.
  return transfer(join({"\n", "RW24xx(", array, ",", byte_count, ",", start_address, ",", device_address,
                        "|0x01,", device_type, ");\n"}),
                  {"需要读的IIC器件物理地址", "需要读的IIC存储单元开始地址",
                   "接收到的值存放到数组名(必须是数组)", "需要读取的数据长度(字节)"},
                  array, byte_count, start_address, device_address, device_type, comment);
}

}  // namespace blocks

#include "blocks/block_types.h"

#include <array>
#include <string_view>

namespace blocks {
namespace {

constexpr auto D = BlockHandler::with_dialog;
constexpr auto N = BlockHandler::without_dialog;
constexpr auto P = BlockRole::plain;
constexpr auto S = BlockRole::structure_start;
constexpr auto E = BlockRole::structure_end;
constexpr auto none = StructureKind::none;
constexpr int X = no_colour;

constexpr std::array<BlockType, 36> table{{
  {1, "system initialize", "系统初始化", "系统初始化", "BUTTON_SYS_INIT", 37, "系统初始化",
   "icons/sys_init.bmp", D, "PANEL_INIT", P, none, X, "zelkor_system_init_callback",
   "zelkor_init_config_programme_ok_callback", "zelkor_init_config_programme_cancle_callback"},
  {2, "define variety", "自定义变量", "自定义变量", "BTN_DEFINE_VARIETY", 32, "自定义变量",
   "icons/zelkor_define_varieties.bmp", D, "PANEL_VARD", P, none, X, "zelkor_define_variety_callback",
   "zelkor_define_variety_popup_callback", "zelkor_cancle_def_var_popup_callback"},
  {3, "serial com initialize", "串口初始化", "串口初始化", "BTN_COM_INIT", 36, "串口初始化",
   "icons/zelkor_com_init.bmp", N, nullptr, P, none, X, "zelkor_com_init_callback", nullptr, nullptr},
  {4, "timer initialize", "定时器初始化", nullptr, "BTN_TIMER_INIT", 2, nullptr,
   "icons/zelkor_timer_init.bmp", N, nullptr, P, none, X, "zelkor_timer0_init_callback", nullptr, nullptr},
  {5, "set variety value", "变量赋值", "变量赋值", "BTN_SET_VARIETY_VALUE", 3, "变量赋值",
   "icons/zelkor_set_variety_value.bmp", D, "PANEL_SETV", P, none, X, "zelkor_set_variety_value_callback",
   "zelkor_set_var_value_callback", "zelkor_cancle_set_var_callback"},
  {6, "set bookmark", "设置跳转标签", "设置跳转标签", "BTN_SET_BOOKMARK", 35, "设定跳转标签",
   "icons/zelkor_set_bookmark.bmp", D, "PANEL_S_MA", P, none, X, "zelkor_set_bookmark_callback",
   "zelkor_set_bookmark_ok_callback", "zelkor_set_bookmark_cancle_callback"},
  {7, "goto bookmark", "跳转到标签", "跳转到标签", "BTN_GOTO_BOOKMARK", 34, "跳转到标签",
   "icons/zelkor_goto_bookmark.bmp", D, "PANEL_GOMA", P, none, X, "zelkor_goto_bookmark_callback",
   "zelkor_goto_bookmark_ok_callback", "zelkor_goto_bookmark_cancle_callback"},
  {8, "AD initialize", "AD初始化", "AD初始化", "BTN_AD_INIT", 33, "AD模数转换初始化",
   "icons/zelkor_AD_init.bmp", N, nullptr, P, none, X, "zelkor_ad_initialize_callback", nullptr, nullptr},
  {9, "Get AD value", "读取AD值", "读取AD值", "BTN_GET_AD_VALUE", 29, "读取AD转换值",
   "icons/zelkor_get_AD_value.bmp", D, "PANEL_G_AD", P, none, X, "zelkor_get_ad_value_callback",
   "zelkor_get_ad_value_ok_callback", "zelkor_get_ad_value_cancle_callback"},
  {10, "Get temperature value", "读取温度值", "读取温度值", "BTN_GET_TEMPERATURE", 31, "读取温度值",
   "icons/zelkor_get_temperature_value.bmp", D, "PANEL_G_TE", P, none, X,
   "zelkor_get_temperature_callback", "zelkor_get_temperature_ok_callback",
   "zelkor_get_temperature_cancle_callback"},
  {11, "Set IO value", "设定IO值", "设定IO值", "BTN_SET_IO", 30, "设定IO输出值",
   "icons/zelkor_set_IO.bmp", D, "PANEL_S_IO", P, none, X, "zelkor_set_io_callback",
   "zelkor_set_io_ok_callback", "zelkor_set_io_cancle_callback"},
  {12, "Get IO value", "读取IO值", "读取IO值", "BTN_GET_IO_VALUE", 26, "读取IO输入值",
   "icons/zelkor_get_IO.bmp", D, "PANEL_G_IO", P, none, X, "zelkor_get_io_value_callback",
   "zelkor_get_io_value_ok_callback", "zelkor_get_io_value_cancle_callback"},
  {13, "if start", "IF结构开始", "IF结构开始", "BTN_IF_START", 28, "IF条件结构开始",
   "icons/zelkor_if_start.bmp", D, "PANEL_IF_S", S, StructureKind::if_block, struct_colour_if,
   "zelkor_if_start_callback", "zelkor_if_start_ok_callback", "zelkor_if_start_cancle_callback"},
  {14, "if end", "IF结构结束", "IF结构结束", "BTN_IF_END", 27, "IF条件结构结束",
   "icons/zelkor_if_end.bmp", N, nullptr, E, StructureKind::if_block, struct_colour_if,
   "zelkor_if_end_callback", nullptr, nullptr},
  {15, "else start", "else结构开始", "else结构开始", "BTN_ELSE_START", 23, "else条件结构开始",
   "icons/zelkor_else_start.bmp", N, nullptr, S, StructureKind::else_block, struct_colour_else,
   "zelkor_else_start_callback", nullptr, nullptr},
  {16, "else end", "else结构结束", "else结构结束", "BTN_ELSE_END", 25, "else条件结构结束",
   "icons/zelkor_else_end.bmp", N, nullptr, E, StructureKind::else_block, struct_colour_else,
   "zelkor_else_end_callback", nullptr, nullptr},
  {17, "while start", "while循环开始", "while循环开始", "BTN_WHILE_START", 24, "while循环结构开始",
   "icons/zelkor_while_start.bmp", D, "PANEL_W_S", S, StructureKind::while_loop, struct_colour_while,
   "zelkor_while_start", "zelkor_while_start_ok_callback", "zelkor_while_start_cancle_callback"},
  {18, "while end", "while循环结束", "while循环结束", "BTN_WHILE_END", 20, "while循环结构结束",
   "icons/zelkor_while_end.bmp", N, nullptr, E, StructureKind::while_loop, struct_colour_while,
   "zelkor_while_end_callback", nullptr, nullptr},
  {19, "com send data", "串口发送数据", "串口发送数据", "BTN_COM_SEND", 22, "串口发送数据",
   "icons/zelkor_com_send.bmp", D, "PANEL_C_SE", P, none, X, "zelkor_com_send_data_callback",
   "zelkor_com_send_data_ok_callback", "zelkor_com_send_data_cancle_callback"},
  {20, "com send chinese data", "串口发送中文数据", "串口发送中文数据", "BTN_COM_SEND_CN", 21,
   "串口发送中文数据", "icons/zelkor_com_send_chinese.bmp", D, "PANEL_C_CN", P, none, X,
   "zelkor_com_send_chinese", "zelkor_com_send_cn_ok_callback", "zelkor_com_send_cn_cancle_callback"},
  {21, "for start", "FOR循环开始", "FOR循环开始", "BTN_FOR_START", 17, "for循环结构开始",
   "icons/zelkor_for_start.bmp", D, "PANEL_FOR", S, StructureKind::for_loop, struct_colour_for,
   "zelkor_for_start_callback", "zelkor_for_times_ok_callback", "zelkor_for_times_cancle_callback"},
  {22, "for end", "FOR循环结束", "FOR循环结束", "BTN_FOR_END", 19, "for循环结构结束",
   "icons/zelkor_for_end.bmp", N, nullptr, E, StructureKind::for_loop, struct_colour_for,
   "zelkor_for_end_callback", nullptr, nullptr},
  {23, "time delay", "延时X秒", "延时X毫秒", "BTN_TIME_DELAY", 18, "程序延时X毫秒",
   "icons/zelkor_time_delay.bmp", D, "PANEL_T_DE", P, none, X, "zelkor_time_delay_callback",
   "zelkor_time_delay_ok_callback", "zelkor_time_delay_cancle_callback"},
  {24, "user customize programme", "用户自写程序", "用户自写程序", "BTN_USER_CUSTOMIZE", 16,
   "用户自写程序", "icons/zelkor_user_customize_programe.bmp", D, "PANEL_U_CU", P, none, X,
   "zelkor_user_customize_callback", "zelkor_user_customize_ok_callback",
   "zelkor_user_customize_cancle_callback"},
  {25, "init externer interrupt", "初始化外部中断", "初始化外部中断", "BTN_INIT_EXIRQ", 15, "外部中断初始化",
   "icons/zelkor_init_exirq.bmp", D, "PANEL_I_IN", P, none, X,
   "zelkor_init_external_interrupt_callback", "zelkor_int_set_ok_callback",
   "zelkor_int_set_cancle_callback"},
  {26, "externer interrupt start", "外部中断开始", "外部中断开始", "BTN_EXIRQ_START", 14, "外部中断开始",
   "icons/zelkor_EX_init_start.bmp", D, "PANEL_E_IS", S, StructureKind::ext_interrupt,
   struct_colour_ext_interrupt, "zelkor_exirq_start_callback", "zelkor_exirq_start_ok_callback",
   "zelkor_exirq_start_cancle_callback"},
  {27, "externer interrupt end", "外部中断结束", "外部中断结束", "BTN_EXIRQ_END", 13, "外部中断结束",
   "icons/zelkor_EX_init_end.bmp", N, nullptr, E, StructureKind::ext_interrupt,
   struct_colour_ext_interrupt, "zelkor_exirq_end_callback", nullptr, nullptr},
  {28, "timer interrupt start", "定时器中断开始", "定时器中断开始", "BTN_TIMER_INT_START", 12,
   "定时器中断开始", "icons/zelkor_timer_int_start.bmp", D, "PANEL_T_S", S,
   StructureKind::timer_interrupt, struct_colour_timer_interrupt, "zelkor_timer_int_start_callback",
   "zelkor_timer_int_start_ok_callback", "zelkor_timer_int_start_cancle_callback"},
  {29, "timer interrupt end", "定时器中断结束", "定时器中断结束", "BTN_TIMER_INT_END", 11, "定时中断结束",
   "icons/zelkor_timer_int_end.bmp", N, nullptr, E, StructureKind::timer_interrupt,
   struct_colour_timer_interrupt, "zelkor_timer_int_end_callback", nullptr, nullptr},
  {30, "timer interrupt open or shutdown", "定时器中断启停开关", "定时器中断启停开关",
   "BTN_TIMER_OPEN_STATUE", 10, "定时中断启/停开关", "icons/zelkor_timer_init_open_shutdown.bmp", D,
   "PANEL_T_OS", P, none, X, "zelkor_timer_open_statue_callback",
   "zelkor_timer_interrupt_open_statue_ok_callback", "zelkor_timer_int_open_statue_cancle_callback"},
  {31, "logic_numeric_caculation", "逻辑运算", "逻辑运算", "BTN_LOGIC_NUMBER", 4, "逻辑运算",
   "icons/zelkor_logic_numeric.bmp", D, "PANEL_LOGI", P, none, X, "zelkor_logic_number_callback",
   "zelkor_numeric_logic_comare_ok_callback", "zelkor_numeric_logic_comare_cancle_callback"},
  {32, "initialize IIC", "初始化IIC总线", "初始化IIC总线", "BTN_IIC_INIT", 9, "初始化IIC接口",
   "icons/zelkor_IIC_init.bmp", D, "PANEL_IICI", P, none, X, "zelkor_IIC_int_callback",
   "zelkor_init_iic_ok_callback", "zelkor_init_iic_cancle_callback"},
  {33, "write IIC", "写IIC总线", "写IIC总线", "BTN_IIC_WRITE", 6, "往IIC总线写数据",
   "icons/zelkor_IIC_write.bmp", D, "PANEL_IICW", P, none, X, "zelkor_IIC_write_callback",
   "zelkor_write_iic_ok_callback", "zelkor_write_iic_cancle_callback"},
  {34, "read IIC", "读IIC总线", "读IIC总线", "BTN_IIC_READ", 5, "从IIC总线读取数据",
   "icons/zelkor_IIC_read.bmp", D, "PANEL_IICR", P, none, X, "zelkor_IIC_read_callback",
   "zelkor_read_iic_ok_callback", "zelkor_read_iic_cancle_callback"},
  {35, "invoke sub vlx file", "子程序文件调用", "子程序文件调用", "BTN_SUB_FILE", 8, "程序文件调用",
   "icons/zelkor_invoke_sub_vlx_file.bmp", D, "PANEL_SUBF", P, none, X,
   "zelkor_sub_file_invoke_callback", "zelkor_invoke_file_ok_callback",
   "zelkor_invoke_file_cancle_callback"},
  // A library block: label, icon and structure role come from the library (its kind).
  {library_block_type, "userlib ctrl", nullptr, nullptr, nullptr, 0, nullptr, nullptr, D,
   "PANEL_LIBG", P, StructureKind::library, struct_colour_library, nullptr, nullptr, nullptr},
}};

constexpr std::string_view notice =
    "// brivale: this block marks where main() starts. Code before it is the global part, "
    "and the blocks after it run inside main(). Double-click it to choose the source of its "
    "initialisation code. This line is just a note, it is never part of the generated code.";
static_assert(notice.size() == 258, "the notice is one line of 258 bytes");
static_assert(notice.find('\n') == std::string_view::npos);

}  // namespace

const char* const system_init_notice = notice.data();

std::span<const BlockType> block_types() { return table; }

const BlockType* find_block_type(int number) {
  for (const BlockType& t : table)
    if (t.number == number) return &t;
  return nullptr;
}

const BlockType* find_block_type_by_palette_control(int control_number) {
  for (const BlockType& t : table)
    if (t.palette_control && t.palette_number == control_number) return &t;
  return nullptr;
}

BlockRole block_role(const BlockType& type, int library_kind) {
  if (type.number != library_block_type) return type.role;
  if (library_kind == library_kind_start) return BlockRole::structure_start;
  if (library_kind == library_kind_end) return BlockRole::structure_end;
  return BlockRole::plain;
}

int block_colour(const BlockType& type, int library_kind) {
  if (type.number == library_block_type)
    return block_role(type, library_kind) == BlockRole::plain ? no_colour : type.colour;
  return type.colour;
}

std::string default_parameter_1(int type_number) {
  if (type_number == 1) return system_init_notice;
  if (type_number == 15) return "\nelse\n{\n";
  const BlockType* t = find_block_type(type_number);
  if (t && t->role == BlockRole::structure_end) return "\n}\n";
  return "0";
}

std::string default_parameter_rest(int type_number) {
  return type_number == 1 ? std::string(system_init_notice) : std::string("0");
}

Items new_block_section_items(const BlockType& type, int control_id) {
  Items items{
      {"zelkor_control_type", "CTRL_PICTURE_TOGGLE_BUTTON"},
      {"zelkor_control_name", type.stored_name},
      {"zelkor_control_ID", std::to_string(control_id)},
      {"zelkor_control_NO", std::to_string(type.number)},
  };
  if (type.cn_name) items.push_back({"zelkor_ctrl_cn_name", type.cn_name});
  items.push_back({parameter_item_name(1), default_parameter_1(type.number)});
  for (int i = 2; i <= 5; ++i) items.push_back({parameter_item_name(i), default_parameter_rest(type.number)});
  return items;
}

}  // namespace blocks

// Turns the values a block dialog read into the items its OK writes, with no window involved.
// Each builder refuses texts that do not fit the dialog's buffers (BlockBuild::error); a
// refused build writes nothing and the dialog stays up. Texts that fit are stored exactly.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "blocks/block_items.h"

namespace blocks {

// ---- type 1, system initialisation: written into init_config_section, not the block's own ----
BlockBuild build_system_init(int source, std::string_view comment);

// ---- types 2 and 5, variables ----
// P1 holds the C type; generation builds the declaration.
BlockBuild build_define_variable(std::string_view c_type, std::string_view name,
                                 std::string_view initial_value, std::string_view comment);
BlockBuild build_set_variable(std::string_view name, std::string_view value, std::string_view comment);

// Whether the variable table already lists the name, letters compared without case. Double-byte
// characters compare exactly, so two different Chinese names never match.
bool variable_name_listed(std::span<const std::string> listed, std::string_view name);
// After a successful define: warn when listed, otherwise append a non-empty name.
extern const char* const variable_exists_message;
extern const char* const variable_exists_title;

// ---- types 6 and 7, bookmarks ----
BlockBuild build_set_bookmark(std::string_view label, std::string_view comment);
BlockBuild build_goto_bookmark(std::string_view label, std::string_view comment);

// ---- types 11 and 12, I/O pins ----
BlockBuild build_set_io(std::string_view pin, std::string_view value, std::string_view comment);
BlockBuild build_get_io(std::string_view pin, std::string_view variable, std::string_view comment);

// ---- types 13, 17 and 21, condition and loop starts ----
BlockBuild build_if_start(std::string_view operand_1, std::string_view op, std::string_view operand_2,
                          std::string_view comment);
BlockBuild build_while_start(std::string_view operand_1, std::string_view op,
                             std::string_view operand_2, std::string_view comment);

struct BlockClock {
  int year, month, day, hour, minute, second;
};

// "for_" + year, month, day, hours, minutes, seconds in plain decimal. When that name is
// already taken, "_2", "_3", ... is added until it is free: the date digits are not padded and
// have a one-second grain, so the bare name alone can repeat.
std::string for_loop_variable_name(const BlockClock& now, std::span<const std::string> names_in_use);

// names_in_use: every loop variable the project holds apart from this block's own, i.e. the
// "zelkor_parameter_2" of the other FOR start blocks and the "zelkor_parameter_3" of the serial
// Chinese text blocks.
BlockBuild build_for_start(std::string_view count, std::string_view comment, const BlockClock& now,
                           std::span<const std::string> names_in_use);

// ---- types 9 and 10, A/D and temperature: raw values only ----
BlockBuild build_get_ad_value(std::string_view variable, std::string_view channel,
                              std::string_view comment);
BlockBuild build_get_temperature(std::string_view variable, std::string_view comment);

// ---- types 23 and 19, delay and serial send: raw values only ----
BlockBuild build_time_delay(std::string_view milliseconds, std::string_view comment);
BlockBuild build_com_send_data(std::string_view data, std::string_view comment);

// ---- type 20, serial Chinese text ----
// loop_number and array_number are the values the project counters hand out for this OK
// (loop first, then array). An empty text is refused: it would declare an array of no element.
BlockBuild build_com_send_chinese(std::string_view text, std::string_view comment, long loop_number,
                                  long array_number);
// The byte-count message shown after OK; length_text is the stored "zelkor_parameter_4".
std::string com_send_chinese_message(std::string_view length_text);
extern const char* const com_send_chinese_title;

// ---- type 24, user code ----
BlockBuild build_user_code(std::string_view text, std::string_view comment);

// ---- types 25 and 26, external interrupts (1 = INT0, 2 = INT1) ----
BlockBuild build_init_external_interrupt(int number, int trigger, int state, std::string_view comment);
BlockBuild build_external_interrupt_start(int number, std::string_view routine, std::string_view comment);

// ---- types 28 and 30, timer interrupts (1 = timer 0, 2 = timer 1) ----
// state is read by the dialog but changes nothing; period_us is the numeric control's value in
// microseconds, refused when it is below 1 or more machine cycles than a 16-bit timer counts.
BlockBuild build_timer_interrupt_start(int timer, std::string_view routine, int state, int period_us,
                                       std::string_view comment);
// The routine text inside a stored timer-interrupt fragment (it is stored nowhere else): what
// follows the two reload lines of the service routine, without the closing ";\n". "" when the
// fragment holds no routine.
std::string timer_routine_from_fragment(std::string_view fragment);
BlockBuild build_timer_open_shutdown(int timer, int state, std::string_view comment);
extern const char* const timer_period_refused_message;
// The machine cycles (at 11.0592 MHz, 12 clocks a cycle) the reload of a period counts, rounded to
// the nearest; 0 for a period the timer cannot count.
int timer_reload_cycles(int period_us);

// ---- type 31, logic operation ----
BlockBuild build_logic(std::string_view result, std::string_view operand_1, std::string_view op,
                       std::string_view operand_2, std::string_view comment);

// ---- types 32, 33 and 34, I2C ----
BlockBuild build_init_iic(std::string_view sda, std::string_view scl, std::string_view comment);
BlockBuild build_write_iic(std::string_view array, std::string_view byte_count,
                           std::string_view start_address, std::string_view device_address,
                           std::string_view device_type, std::string_view comment);
BlockBuild build_read_iic(std::string_view array, std::string_view byte_count,
                          std::string_view start_address, std::string_view device_address,
                          std::string_view device_type, std::string_view comment);

// ---- type 35, sub-program file ----
BlockBuild build_sub_file(std::string_view path, std::string_view comment);

}  // namespace blocks

// Block programs, generated and built, running on the simulated 8052.
#include <gtest/gtest.h>

#include <regex>

#include "blocks/block_builders.h"
#include "program_test_util.h"
#include "s51_sim.h"

namespace {

using cg_test::B;
using cg_test::built;
using cg_test::typical;

B while_start(const char* a, const char* op, const char* b) {
  return built(17, blocks::build_while_start(a, op, b, ""));
}
B send(const char* byte) { return built(19, blocks::build_com_send_data(byte, "")); }
B user_code(const char* text) { return built(24, blocks::build_user_code(text, "")); }
const char* const marker = "*((unsigned char xdata *)0xFFFF)=1";

std::string built_hex(const std::vector<B>& blocks, const cg_test::TempDir& dir) {
  const cg_test::Program p = cg_test::build_program(blocks, dir);
  EXPECT_TRUE(p.generation.ok) << p.generation.messages;
  EXPECT_TRUE(p.hex_written) << p.back_end_message << "\n" << p.generation.c_text;
  return p.hex_path;
}

brivale::s51::Config config(const std::string& hex, const std::string& input = "") {
  brivale::s51::Config c;
  c.hex_path = hex;
  c.serial_input = input;
  return c;
}

TEST(S51Program, SerialHelloWithChineseText) {
  cg_test::TempDir dir;
  const std::string text = "您好, 世界!\n";
  const std::string hex = built_hex({typical(1), typical(3),
                                     built(20, blocks::build_com_send_chinese(text, "", 1, 1)),
                                     while_start("1", "==", "1"), typical(18)},
                                    dir);
  const auto r = brivale::s51::run_hex(hex, 0.05);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, text);  // GBK bytes, as the block stored them
}

TEST(S51Program, LedToggledByATimerInterrupt) {
  cg_test::TempDir dir;
  // Timer 0 every 50,000 counts (as the block writes the reload: about 49,744 counts, 54 ms).
  const std::string hex = built_hex(
      {built(28, blocks::build_timer_interrupt_start(1, "P1=~P1", 0, 50000, "")), typical(29), typical(1),
       typical(3), built(30, blocks::build_timer_open_shutdown(1, 1, "")), while_start("1", "==", "1"),
       typical(18)},
      dir);
  brivale::s51::Simulator sim(config(hex));
  ASSERT_TRUE(sim.ok()) << sim.error();
  int toggles = 0;
  std::uint8_t last = sim.port(1);
  for (int step = 0; step < 50; ++step) {
    sim.run_for(0.01);
    const std::uint8_t now = sim.port(1);
    if (now != last) {
      EXPECT_EQ(now, static_cast<std::uint8_t>(~last));
      ++toggles;
    }
    last = now;
  }
  // 0.5 s at one toggle per 54 ms
  EXPECT_GE(toggles, 8);
  EXPECT_LE(toggles, 10);
}

// while (fewer than 3 bytes received) { if (P1.0 == 0) send 'L' else send 'H'; wait 5 ms }
// then send the third byte received.
std::vector<B> pin_loop_program() {
  return {{"2", {"unsigned char", "pin", "0"}},
          typical(1),
          typical(3),
          while_start("zelkor_serial_receive_bytes", "<", "3"),
          built(12, blocks::build_get_io("P1_0", "pin", "")),
          built(13, blocks::build_if_start("pin", "==", "0", "")),
          send("'L'"),
          typical(14),
          typical(15),
          send("'H'"),
          typical(16),
          built(23, blocks::build_time_delay("5", "")),
          typical(18),
          send("zelkor_serial_buffer[2]"),
          while_start("1", "==", "1"),
          typical(18)};
}

TEST(S51Program, IfElseInsideWhileOnAnInputPinWithSerialInput) {
  cg_test::TempDir dir;
  const std::string hex = built_hex(pin_loop_program(), dir);
  for (const auto& [pins, expected] : {std::pair<std::uint8_t, const char*>{0xFE, "^L+z$"}, {0xFF, "^H+z$"}}) {
    brivale::s51::Simulator sim(config(hex, "xyz"));
    ASSERT_TRUE(sim.ok()) << sim.error();
    sim.set_pins(1, pins);
    sim.run_for(0.1);
    const std::string out = sim.uart_output();
    EXPECT_TRUE(std::regex_match(out, std::regex(expected))) << out;
  }
}

TEST(S51Program, ExternalInterruptZeroRoutine) {
  cg_test::TempDir dir;
  const std::string hex = built_hex(
      {{"2", {"volatile unsigned char", "count", "0"}},
       built(26, blocks::build_external_interrupt_start(1, "count++;", "")),
       typical(27),
       typical(1),
       typical(3),
       built(25, blocks::build_init_external_interrupt(1, 1, 1, "")),
       while_start("count", "<", "1"),
       typical(18),
       send("'I'"),
       while_start("1", "==", "1"),
       typical(18)},
      dir);
  brivale::s51::Simulator sim(config(hex));
  ASSERT_TRUE(sim.ok()) << sim.error();
  sim.run_for(0.02);
  EXPECT_EQ(sim.uart_output(), "");
  sim.set_pins(3, 0xFB);  // INT0 (P3.2) pulled low: a falling edge
  sim.run_for(0.02);
  EXPECT_EQ(sim.uart_output(), "I");
}

TEST(S51Program, DelayOfOneHundredMillisecondsTakesThatLong) {
  cg_test::TempDir dir;
  const std::string hex = built_hex({typical(1), user_code(marker), built(23, blocks::build_time_delay("100", "")),
                                     user_code(marker), while_start("1", "==", "1"), typical(18)},
                                    dir);
  brivale::s51::Simulator sim(config(hex));
  ASSERT_TRUE(sim.ok()) << sim.error();
  sim.break_on_xram_write(0xFFFF);
  ASSERT_EQ(sim.run_for(1.0), brivale::s51::Stop::Breakpoint);
  const double start = sim.seconds();
  ASSERT_EQ(sim.run_for(1.0), brivale::s51::Stop::Breakpoint);
  EXPECT_NEAR(sim.seconds() - start, 0.100, 0.005);
}

}  // namespace

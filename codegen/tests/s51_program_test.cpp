// Block programs, generated and built, running on the simulated 8052.
#include <gtest/gtest.h>

#include <regex>
#include <tuple>
#include <vector>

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

// The machine cycles from one timer interrupt to the next, measured at a marker the routine
// writes (the routine also toggles port 1).
long long timer_period_cycles(int timer, int period, const cg_test::TempDir& dir) {
  const std::string routine = std::string("P1=~P1;\n") + marker;
  const std::string hex = built_hex(
      {built(28, blocks::build_timer_interrupt_start(timer, routine, 0, period, "")), typical(29), typical(1),
       typical(3), built(30, blocks::build_timer_open_shutdown(timer, 1, "")), while_start("1", "==", "1"),
       typical(18)},
      dir);
  brivale::s51::Simulator sim(config(hex));
  EXPECT_TRUE(sim.ok()) << sim.error();
  if (!sim.ok()) return -1;
  sim.break_on_xram_write(0xFFFF);
  std::vector<unsigned long long> ticks;
  std::vector<std::uint8_t> ports;
  for (int i = 0; i < 4; ++i) {
    if (sim.run_for(0.2) != brivale::s51::Stop::Breakpoint) break;
    ticks.push_back(sim.ticks());
    ports.push_back(sim.port(1));
  }
  EXPECT_EQ(ticks.size(), 4u) << "the routine did not run every period";
  if (ticks.size() < 4) return -1;
  for (std::size_t i = 1; i < ports.size(); ++i) EXPECT_EQ(ports[i], static_cast<std::uint8_t>(~ports[i - 1]));
  // Every period alike; the first runs from reset and differs.
  EXPECT_EQ(ticks[2] - ticks[1], ticks[3] - ticks[2]);
  EXPECT_EQ((ticks[3] - ticks[2]) % 12, 0u);
  return static_cast<long long>((ticks[3] - ticks[2]) / 12);
}

// The period is typed in microseconds and the reload counts machine cycles (12 clocks at
// 11.0592 MHz, rounded to the nearest): interrupts come every that many cycles plus the few the
// timer runs on from the overflow until the reload is written, the same for any period.
TEST(S51Program, TimerInterruptsComeEveryPeriodInMachineCyclesPlusAFixedEntryDelay) {
  const struct {
    int us;
    long long cycles;
  } periods[] = {{1000, 922}, {10000, 9216}, {50000, 46080}};
  for (int timer : {1, 2}) {
    SCOPED_TRACE(timer == 1 ? "timer 0" : "timer 1");
    long long delay = -1;
    for (const auto& period : periods) {
      SCOPED_TRACE(period.us);
      cg_test::TempDir dir;
      const long long cycles = timer_period_cycles(timer, period.us, dir);
      ASSERT_GT(cycles, 0);
      const long long entry = cycles - period.cycles;
      EXPECT_GE(entry, 1);
      EXPECT_LE(entry, 40);
      if (delay < 0) delay = entry;
      EXPECT_EQ(entry, delay) << "the delay depends on the period";
    }
  }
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

// A variable the timer routine sets, cleared and then awaited by a WHILE block: the wait reads
// the variable again each time round.
TEST(S51Program, WhileAwaitsAVariableTheTimerRoutineSets) {
  cg_test::TempDir dir;
  const std::string hex = built_hex({{"2", {"unsigned char", "flag", "0"}},
                                     built(28, blocks::build_timer_interrupt_start(1, "flag=1;", 0, 1000, "")),
                                     typical(29),
                                     typical(1),
                                     typical(3),
                                     built(30, blocks::build_timer_open_shutdown(1, 1, "")),
                                     user_code("flag=0;"),
                                     while_start("flag", "==", "0"),
                                     typical(18),
                                     send("'K'"),
                                     while_start("1", "==", "1"),
                                     typical(18)},
                                    dir);
  const auto r = brivale::s51::run_hex(hex, 0.05);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "K");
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

// INT1 (P3.3): with the falling-edge trigger a low level counts once and each new edge once more;
// with the low-level trigger the routine runs again and again while the pin is held low.
TEST(S51Program, ExternalInterruptOneOnEdgeAndOnLowLevel) {
  for (const auto& [trigger, held_low, second_edge] :
       {std::tuple<int, const char*, const char*>{1, "I", "I2"}, {2, "I2L", "I2L"}}) {
    SCOPED_TRACE(trigger == 1 ? "falling edge" : "low level");
    cg_test::TempDir dir;
    const std::string hex = built_hex(
        {{"2", {"volatile unsigned char", "count", "0"}},
         built(26, blocks::build_external_interrupt_start(2, "if(count<200)count++;", "")),
         typical(27),
         typical(1),
         typical(3),
         built(25, blocks::build_init_external_interrupt(2, trigger, 1, "")),
         while_start("count", "<", "1"), typical(18), send("'I'"),
         while_start("count", "<", "2"), typical(18), send("'2'"),
         while_start("count", "<", "5"), typical(18), send("'L'"),
         while_start("1", "==", "1"), typical(18)},
        dir);
    brivale::s51::Simulator sim(config(hex));
    ASSERT_TRUE(sim.ok()) << sim.error();
    sim.run_for(0.02);
    EXPECT_EQ(sim.uart_output(), "");
    sim.set_pins(3, 0xF7);  // INT1 pulled low and held there
    sim.run_for(0.05);
    EXPECT_EQ(sim.uart_output(), held_low);
    sim.set_pins(3, 0xFF);
    sim.run_for(0.01);
    sim.set_pins(3, 0xF7);  // a second falling edge
    sim.run_for(0.05);
    EXPECT_EQ(sim.uart_output(), second_edge);
  }
}

// The logic block's statement, run: each result goes out on the UART.
TEST(S51Program, LogicOperationsComputeOnTheTarget) {
  cg_test::TempDir dir;
  std::vector<B> program = {{"2", {"unsigned char", "a", "0xC5"}}, {"2", {"unsigned char", "r", "0"}}, typical(1),
                            typical(3)};
  struct Case {
    const char *op, *operand;
    unsigned char result;
  } cases[] = {{"&", "0x0F", 0x05}, {"|", "0x0A", 0xCF}, {"^", "0xFF", 0x3A}, {">>", "2", 0x31}, {"<<", "1", 0x8A}};
  for (const Case& c : cases) {
    program.push_back(built(31, blocks::build_logic("r", "a", c.op, c.operand, "")));
    program.push_back(send("r"));
  }
  program.push_back(while_start("1", "==", "1"));
  program.push_back(typical(18));
  const auto r = brivale::s51::run_hex(built_hex(program, dir), 0.05);
  ASSERT_TRUE(r.ok) << r.error;
  std::string expected;
  for (const Case& c : cases) expected += static_cast<char>(c.result);
  EXPECT_EQ(r.uart, expected);
}

// The I2C blocks' routine run with nothing on the bus: every transfer gives up after its tries,
// the program goes on, and both lines are released.
TEST(S51Program, IicTransfersGiveUpCleanlyWithNothingOnTheBus) {
  cg_test::TempDir dir;
  const std::string hex = built_hex(
      {{"2", {"unsigned char", "buf[4]", "{1,2,3,4}"}},
       built(32, blocks::build_init_iic("P1^0", "P1^1", "")),
       typical(1),
       typical(3),
       send("'S'"),
       built(33, blocks::build_write_iic("buf", "4", "0x10", "0xa0", "AT2402", "")),
       send("'W'"),
       built(34, blocks::build_read_iic("buf", "4", "0x10", "0xa0", "AT2402", "")),
       send("'R'"),
       while_start("1", "==", "1"),
       typical(18)},
      dir);
  brivale::s51::Simulator sim(config(hex));
  ASSERT_TRUE(sim.ok()) << sim.error();
  sim.run_for(2.0);
  EXPECT_EQ(sim.uart_output(), "SWR");
  EXPECT_EQ(sim.port(1) & 0x03, 0x03);
}

// Simulated seconds from the program's first marker write to its second (within 2 s each), or
// -1 when one did not come.
double seconds_between_markers(brivale::s51::Simulator& sim) {
  sim.break_on_xram_write(0xFFFF);
  if (sim.run_for(2.0) != brivale::s51::Stop::Breakpoint) return -1;
  const double start = sim.seconds();
  if (sim.run_for(2.0) != brivale::s51::Stop::Breakpoint) return -1;
  const double end = sim.seconds();
  sim.clear_breakpoints();
  return end - start;
}

TEST(S51Program, DelayOfOneHundredMillisecondsTakesThatLong) {
  cg_test::TempDir dir;
  const std::string hex = built_hex({typical(1), user_code(marker), built(23, blocks::build_time_delay("100", "")),
                                     user_code(marker), while_start("1", "==", "1"), typical(18)},
                                    dir);
  brivale::s51::Simulator sim(config(hex));
  ASSERT_TRUE(sim.ok()) << sim.error();
  EXPECT_NEAR(seconds_between_markers(sim), 0.100, 0.005);
}

// The serial block's program: `before` after the set-up, a 100 ms delay between two markers, send
// blocks A, B and C, `between`, send block D, then a wait for ever.
std::string serial_block_program(const std::string& before, const std::string& between, const cg_test::TempDir& dir) {
  return built_hex(
      {typical(1), typical(3), user_code(("#include <stdio.h>\n" + before).c_str()), user_code(marker),
       built(23, blocks::build_time_delay("100", "")), user_code(marker), send("'A'"), send("'B'"), send("'C'"),
       user_code(between.c_str()), send("'D'"), while_start("1", "==", "1"), typical(18)},
      dir);
}

// The serial block's program beside Keil's habits: TI set after the set-up, bytes sent through
// putchar and printf between the send blocks, input read through getchar. The delay between the
// two markers keeps its length (a TI left set called the serial routine again after every
// instruction) and every byte arrives in order; without those habits the program does what it
// did.
TEST(S51Program, SerialBlockBesideTiSetPutcharAndPrintfKeepsTimeAndEveryByte) {
  const std::string habits = "TI=1;\nputchar('p');\nprintf(\"%d\", 42);\n";
  const struct {
    std::string before, between, expected;
  } cases[] = {
      {"", "", "ABCD"},
      {"TI=1;\n", "", "ABCD"},
      {habits, "putchar('q');\n", "p42ABCqD"},
      {habits, "putchar(getchar()+1);\n", "p42ABCxyD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before + c.between);
    cg_test::TempDir dir;
    const std::string hex = serial_block_program(c.before, c.between, dir);
    // input keeps arriving (a byte a millisecond) after the delay, while getchar waits
    brivale::s51::Simulator sim(config(hex, std::string(300, 'x')));
    ASSERT_TRUE(sim.ok()) << sim.error();
    EXPECT_NEAR(seconds_between_markers(sim), 0.100, 0.005);
    sim.run_for(0.1);
    EXPECT_EQ(sim.uart_output(), c.expected);
  }
}

// Own code beside the serial block sends in Keil's ways, the routine taking TI meanwhile: a byte
// then a wait for TI (with TI set after the set-up and without), and Keil's putchar form, a wait
// for TI before each byte, also after printf. Each byte arrives, the send blocks' too, and the
// delay keeps its length.
TEST(S51Program, OwnCodeWaitingForTiWorksBesideTheSerialBlock) {
  const std::string sent = "SBUF='s'; while(!TI); TI=0;\n";
  const std::string keil_putchar = "while(!TI); TI=0; SBUF='k';\nwhile(TI==0); TI=0; SBUF='l';\n";
  const struct {
    std::string before, between, expected;
  } cases[] = {
      {sent, "SBUF='t'; while(!TI); TI=0;\n", "sABCtD"},
      {"TI=1;\n" + sent, "SBUF='t';\nwhile(!TI);\nTI=0;\n", "sABCtD"},
      {"TI=1;\n" + keil_putchar, "", "klABCD"},
      {"SBUF='s'; while(!TI);\n" + keil_putchar, "", "sklABCD"},
      {"printf(\"p\");\n" + keil_putchar, "", "pklABCD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before + c.between);
    cg_test::TempDir dir;
    const std::string hex = serial_block_program(c.before, c.between, dir);
    brivale::s51::Simulator sim(config(hex));
    ASSERT_TRUE(sim.ok()) << sim.error();
    EXPECT_NEAR(seconds_between_markers(sim), 0.100, 0.005);
    sim.run_for(0.1);
    EXPECT_EQ(sim.uart_output(), c.expected);
  }
}

}  // namespace

// Hand-written programs in the Keil dialect, built by the 8051 back end and run in s51.
#include <gtest/gtest.h>

#include <string>

#include "s51_sim.h"
#include "test_support.h"

namespace {

using namespace brivale::testing;
using brivale::s51::Simulator;
using brivale::s51::Stop;

// 9600 baud from timer 1 in mode 2 at 11.0592 MHz, 12 clocks per cycle.
const std::string kSerial =
    "#include <reg52.h>\n"
    "void send(unsigned char c){ SBUF=c; while(!TI); TI=0; }\n"
    "void serial_init(void){ SCON=0x50; TMOD=0x20; TH1=0xFD; TL1=0xFD; TR1=1; }\n";

brivale::s51::Config config_for(const std::string& hex) {
  brivale::s51::Config c;
  c.hex_path = hex;
  return c;
}

std::string build_hex(const TempFolder& dir, const std::string& text) {
  const std::string hex = dir.file("p.hex");
  BuildOutcome o = build(text, hex);
  EXPECT_EQ(o.result, 0) << o.message;
  return hex;
}

TEST(S51Programs, SerialHelloWithChineseText) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial +
                                       "void main(void){\n"
                                       "unsigned char code *p=\"Hello, 世界\\r\\n\";\n"
                                       "serial_init();\n"
                                       "while(*p) send(*p++);\n"
                                       "P1=0x5A;\n"
                                       "while(1);\n"
                                       "}\n");
  auto r = brivale::s51::run_hex(hex, 0.05);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "Hello, 世界\r\n");  // GBK bytes, as the program holds them
  EXPECT_EQ(r.ports[1], 0x5A);
  EXPECT_EQ(r.ports[2], 0xFF);
  EXPECT_NEAR(r.seconds, 0.05, 0.0001);
  // at 9600 baud a byte takes about a millisecond: after 5 ms only a few are out
  auto early = brivale::s51::run_hex(hex, 0.005);
  ASSERT_TRUE(early.ok) << early.error;
  EXPECT_LT(early.uart.size(), 8u);
  EXPECT_GE(early.uart.size(), 4u);
}

TEST(S51Programs, SerialInputIsReceived) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial +
                                       "void main(void){\n"
                                       "serial_init();\n"
                                       "while(1){ if(RI){ unsigned char c=SBUF; RI=0; send(c+1); } }\n"
                                       "}\n");
  auto r = brivale::s51::run_hex(hex, 0.05, "abc");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "bcd");
}

TEST(S51Programs, LedToggledByTimerInterrupt) {
  TempFolder dir;
  // 46080 counts of 12 clocks at 11.0592 MHz: 50 ms per interrupt
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n"
                              "sbit LED=P1^0;\n"
                              "void t0(void) interrupt 1\n"
                              "{ TH0=(65536-46080)/256; TL0=(65536-46080)%256; LED=!LED; }\n"
                              "void main(void){\n"
                              "TMOD=0x01; TH0=(65536-46080)/256; TL0=(65536-46080)%256;\n"
                              "ET0=1; EA=1; TR0=1;\n"
                              "while(1);\n"
                              "}\n");
  Simulator sim(config_for(hex));
  ASSERT_TRUE(sim.ok()) << sim.error();
  const int expected[] = {1, 0, 1, 0, 1};
  sim.run_for(0.025);  // sample in the middle of each 50 ms period
  for (int level : expected) {
    EXPECT_EQ(sim.port(1) & 1, level) << "at " << sim.seconds() << " s";
    sim.run_for(0.050);
  }
  EXPECT_NEAR(sim.seconds(), 0.275, 0.0001);
  EXPECT_EQ(sim.port(1) & 0xFE, 0xFE);  // the other pins untouched
}

TEST(S51Programs, ExternalInterruptZeroOnFallingEdge) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial +
                                       "unsigned char count;\n"
                                       "void ex0(void) interrupt 0 { count++; send('0'+count); }\n"
                                       "void main(void){\n"
                                       "serial_init(); IT0=1; EX0=1; EA=1;\n"
                                       "while(1);\n"
                                       "}\n");
  Simulator sim(config_for(hex));
  ASSERT_TRUE(sim.ok()) << sim.error();
  sim.run_for(0.005);
  EXPECT_EQ(sim.uart_output(), "");
  sim.set_pins(3, 0xFB);  // pull P3.2 (INT0) low
  sim.run_for(0.005);
  EXPECT_EQ(sim.uart_output(), "1");
  EXPECT_EQ(sim.pins(3), 0xFB);
  EXPECT_EQ(sim.port(3), 0xFF);  // the latch stays high; only the pin is held low
  sim.run_for(0.005);
  EXPECT_EQ(sim.uart_output(), "1");  // edge triggered: holding low does not repeat
  sim.set_pins(3, 0xFF);
  sim.run_for(0.005);
  sim.set_pins(3, 0xFB);
  sim.run_for(0.005);
  EXPECT_EQ(sim.uart_output(), "12");
}

TEST(S51Programs, MarkerWriteStopsTheRun) {
  TempFolder dir;
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n"
                              "void main(void){\n"
                              "unsigned int i;\n"
                              "for(i=0;i<1000;i++) P2=i;\n"
                              "*((unsigned char xdata *)0xFFFF)=1;\n"
                              "P1=0x11;\n"
                              "while(1);\n"
                              "}\n");
  Simulator sim(config_for(hex));
  ASSERT_TRUE(sim.ok()) << sim.error();
  sim.break_on_xram_write(0xFFFF);
  EXPECT_EQ(sim.run_for(1.0), Stop::Breakpoint);
  EXPECT_LT(sim.seconds(), 0.1);
  EXPECT_EQ(sim.port(1), 0xFF);  // stopped before the statement after the marker
  sim.clear_breakpoints();
  EXPECT_EQ(sim.run_for(0.01), Stop::Time);
  EXPECT_EQ(sim.port(1), 0x11);
}

TEST(S51Programs, MissingHexIsReported) {
  Simulator sim(config_for("/nonexistent/x.hex"));
  EXPECT_FALSE(sim.ok());
  EXPECT_EQ(sim.run_for(0.1), Stop::Failed);
}

}  // namespace

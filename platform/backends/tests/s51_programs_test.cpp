// Hand-written programs in the Keil dialect, built by the 8051 back end and run in s51.
#include <gtest/gtest.h>

#include <array>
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

TEST(S51Programs, ComplementOfABitTogglesIt) {
  TempFolder dir;
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n"
                              "sbit LED=P1^0;\n"
                              "bit flag=1;\n"
                              "bit flipped(bit b){ b=~b; return b; }\n"
                              "void main(void){\n"
                              "unsigned char a, b;\n"
                              "bit mine=P3_0;\n"
                              "LED=0;\n"
                              "LED=~LED; a=P1&1;\n"
                              "LED=~LED; b=P1&1;\n"
                              "flag=~flag;\n"
                              "P2=a|(b<<1)|((unsigned char)flag<<2);\n"
                              "mine=~mine; P0=mine;\n"
                              "mine=~mine; P0|=(unsigned char)mine<<1;\n"
                              "P0|=(unsigned char)flipped(1)<<2|(unsigned char)flipped(0)<<3;\n"
                              "while(1);\n"
                              "}\n");
  auto r = brivale::s51::run_hex(hex, 0.001);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.ports[2], 0x01);  // on, off again; the flag cleared
  // the local bit (from the high pin) cleared, then set again; a bit parameter's complement
  EXPECT_EQ(r.ports[0], 0x0A);
}

// Keil's float functions by their names without the f suffix give the values they name.
TEST(S51Programs, KeilMathFunctionsGiveTheirValues) {
  TempFolder dir;
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n"
                              "#include <math.h>\n"
                              "void main(void){\n"
                              "float two=2.0;\n"
                              "P0=(unsigned char)(sqrt(two)*100+0.5);\n"
                              "P1=(unsigned char)(pow(two,7.0)+0.5);\n"
                              "P2=(unsigned char)(fabs(-two)*10+0.5)+(unsigned char)floor(log10(1000.0)+0.5);\n"
                              "P3=(unsigned char)(sin(two)*100+0.5);\n"
                              "while(1);\n"
                              "}\n");
  auto r = brivale::s51::run_hex(hex, 0.05);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.ports[0], 141);  // sqrt(2) = 1.414
  EXPECT_EQ(r.ports[1], 128);
  EXPECT_EQ(r.ports[2], 23);   // 20 + 3
  EXPECT_EQ(r.ports[3], 91);   // sin(2) = 0.909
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

// Runs to the marker write and returns the port latches P0..P3.
std::array<int, 4> ports_at_marker(const std::string& hex, double limit_s) {
  Simulator sim(config_for(hex));
  EXPECT_TRUE(sim.ok()) << sim.error();
  sim.break_on_xram_write(0xFFFF);
  EXPECT_EQ(sim.run_for(limit_s), Stop::Breakpoint) << "the program did not reach its end";
  return {sim.port(0), sim.port(1), sim.port(2), sim.port(3)};
}

// Main rotates while a timer interrupt rotates other values; each checks its results against
// the shift-or form. Rotates that were functions with their arguments at fixed addresses gave
// main the interrupt's count.
TEST(S51Programs, RotatesSurviveAnInterruptThatRotates) {
  TempFolder dir;
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n#include <intrins.h>\n"
                              "#define ROTATE_BACK(v, n) _cror_(v, n)\n"
                              "unsigned char isr_v = 0x81, isr_bad;\n"
                              "unsigned int isr_w = 0x8001;\n"
                              "unsigned long isr_l = 0x80000001UL;\n"
                              "void t0(void) interrupt 1\n{\n"
                              "  unsigned char r = _crol_(isr_v, 3);\n"
                              "  TH0 = 0xFA; TL0 = 0x24;\n"
                              "  if (ROTATE_BACK(r, 3) != isr_v) isr_bad = 1;\n"
                              "  isr_v = r + 1;\n"
                              "  isr_w = _irol_(isr_w, 5) ^ _iror_(isr_w, 7);\n"
                              "  isr_l = _lrol_(isr_l, 9) ^ _lror_(isr_l, 3);\n}\n"
                              "void main(void)\n{\n"
                              "  unsigned int i, w = 0x1234, bad = 0;\n"
                              "  unsigned char v = 0x5A, n = 0;\n"
                              "  unsigned long l = 0x12345678UL;\n"
                              "  TMOD = 0x01; TH0 = 0xFA; TL0 = 0x24; ET0 = 1; EA = 1; TR0 = 1;\n"
                              "  for (i = 0; i < 200; i++) {\n"
                              "    unsigned char r = _crol_(v, n);\n"
                              "    if (r != (unsigned char)((v << n) | (v >> ((8 - n) & 7)))) bad++;\n"
                              "    if (ROTATE_BACK(r, n) != v) bad++;\n"
                              "    if (_iror_(_irol_(w, n + 3), n + 3) != w) bad++;\n"
                              "    if (_irol_(w, 4) != (unsigned int)((w << 4) | (w >> 12))) bad++;\n"
                              "    if (_lror_(_lrol_(l, n + 9), n + 9) != l) bad++;\n"
                              "    if (_lrol_(l, 8) != ((l << 8) | (l >> 24))) bad++;\n"
                              "    v = r + 1; w += 0x0101; l += 0x01010101UL;\n"
                              "    n = (n + 1) & 7;\n"
                              "  }\n"
                              "  EA = 0;\n"
                              "  P1 = bad > 255 ? 255 : bad;\n"
                              "  P2 = isr_bad;\n"
                              "  P0 = TH0 == 0 ? 0 : 1;\n"
                              "  *((unsigned char xdata *)0xFFFF) = 1;\n"
                              "  while (1);\n}\n");
  auto ports = ports_at_marker(hex, 2.0);
  EXPECT_EQ(ports[1], 0) << "main's rotates went wrong";
  EXPECT_EQ(ports[2], 0) << "the interrupt's rotates went wrong";
  EXPECT_EQ(ports[0], 1) << "the timer interrupt did not run";
}

// The timer's overflow flag is set by the hardware whenever it likes; `_testbit_` takes each
// overflow once. Timer 1 counts the same cycles in 16 bits: its high byte is the number of
// timer 0 overflows, while timer 2 interrupts run in between.
TEST(S51Programs, TestbitTakesEveryFlagTheHardwareSets) {
  TempFolder dir;
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n#include <intrins.h>\n"
                              "unsigned char isr_runs;\n"
                              "void t2(void) interrupt 5 { TF2 = 0; isr_runs++; }\n"
                              "void main(void)\n{\n"
                              "  unsigned char taken = 0, d, k = 3;\n"
                              "  RCAP2H = 0xFE; RCAP2L = 0x80; TH2 = 0xFE; TL2 = 0x80; T2CON = 0x04; ET2 = 1; EA = 1;\n"
                              "  TMOD = 0x12; TH0 = 0; TL0 = 0; TH1 = 0; TL1 = 0;\n"
                              "  TCON |= 0x50;\n"
                              "  while (taken < 200) {\n"
                              "    if (_testbit_(TF0)) taken++;\n"
                              "    for (d = 0; d < k; d++);\n"
                              "    k = (k * 5 + 1) & 15;\n"
                              "  }\n"
                              "  TCON &= ~0x50; EA = 0;\n"
                              "  P1 = TH1 - (taken + TF0);\n"
                              "  P2 = TH1;\n"
                              "  P0 = isr_runs > 50 ? 1 : 0;\n"
                              "  *((unsigned char xdata *)0xFFFF) = 1;\n"
                              "  while (1);\n}\n");
  auto ports = ports_at_marker(hex, 1.0);
  EXPECT_EQ(ports[1], 0) << "overflows never taken";
  EXPECT_GE(ports[2], 200);
  EXPECT_EQ(ports[0], 1) << "the interrupt did not run in between";
}

// `#pragma disable`: no interrupt inside the function, and EA afterwards as it was before.
TEST(S51Programs, PragmaDisableKeepsInterruptsOffInsideAndRestoresEa) {
  TempFolder dir;
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n"
                              "unsigned char ticks, ea_inside;\n"
                              "void t0(void) interrupt 1 { ticks++; }\n"
                              "#pragma disable\n"
                              "unsigned char guarded(void)\n{\n"
                              "  unsigned char before = ticks;\n"
                              "  unsigned int i;\n"
                              "  ea_inside = EA;\n"
                              "  for (i = 0; i < 1000; i++);\n"  // many timer periods
                              "  return ticks - before;\n}\n"
                              "void main(void)\n{\n"
                              "  unsigned char during, on_after, on_inside, off_after, before;\n"
                              "  TMOD = 0x02; TH0 = 56; TL0 = 56; ET0 = 1; TR0 = 1;\n"
                              "  EA = 1;\n"
                              "  during = guarded();\n"
                              "  on_inside = ea_inside; on_after = EA;\n"
                              "  before = ticks;\n"
                              "  while (ticks == before);\n"  // interrupts run again
                              "  EA = 0;\n"
                              "  guarded();\n"
                              "  off_after = EA;\n"
                              "  P1 = during;\n"
                              "  P2 = on_after | (on_inside << 1) | (off_after << 2);\n"
                              "  *((unsigned char xdata *)0xFFFF) = 1;\n"
                              "  while (1);\n}\n");
  auto ports = ports_at_marker(hex, 1.0);
  EXPECT_EQ(ports[1], 0) << "interrupts ran inside the function";
  EXPECT_EQ(ports[2], 0x01) << "bit 0: EA on after, bit 1: EA on inside, bit 2: EA on after a call with EA off";
}

TEST(S51Programs, PrintfPrintsThroughTheUart) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial +
                                       "#include <stdio.h>\n"
                                       "void main(void){\n"
                                       "unsigned char c=200; char s=-3;\n"
                                       "serial_init(); TI=1;\n"
                                       "printf(\"c=%bu s=%bd x=%02bX m=%bu i=%d l=%ld %s\\n\", c, s, c, s, -1234, 123456L, \"ok\");\n"
                                       "printf(\"中文%c\\n\", 'A');\n"
                                       "while(1);\n"
                                       "}\n");
  auto r = brivale::s51::run_hex(hex, 0.1);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "c=200 s=-3 x=C8 m=253 i=-1234 l=123456 ok\r\n中文A\r\n");
}

// The textbook send loop: the serial interrupt sets the flag that main cleared and waits for.
// Main must read the flag again while it waits, whatever its type.
TEST(S51Programs, FlagSetByAnInterruptIsAwaited) {
  for (const char* type : {"bit", "unsigned char", "int"}) {
    SCOPED_TRACE(type);
    TempFolder dir;
    std::string hex = build_hex(dir, kSerial + type +
                                         " flagTxd;\n"
                                         "void uart(void) interrupt 4 { if (TI) { TI = 0; flagTxd = 1; } if (RI) RI = 0; }\n"
                                         "void send_text(unsigned char *buf, unsigned char n)\n{\n"
                                         "  while (n--) { flagTxd = 0; SBUF = *buf++; while (!flagTxd); }\n}\n"
                                         "void main(void){\n"
                                         "serial_init(); ES = 1; EA = 1;\n"
                                         "send_text(\"OK\", 2);\n"
                                         "P1 = 0x5A;\n"
                                         "while(1);\n"
                                         "}\n");
    auto r = brivale::s51::run_hex(hex, 0.05);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.uart, "OK");
    EXPECT_EQ(r.ports[1], 0x5A);
  }
}

// A timer interrupt changes what main waits for, in every way a program can reach it: through
// pointers, a struct pointer, a handler table, arrays, extern, macros, typedefs and main's own
// static locals whose type's body is written in their declaration, handed out through a pointer
// (SDCC reads a struct's member again anyway; it keeps an enum's value it has just stored). Main
// must read it again while it waits.
TEST(S51Programs, WhatAnInterruptChangesIsAwaitedHoweverItIsReached) {
  struct Shape {
    const char* name;
    const char* declarations;  // with the interrupt routine `t0` and what it changes
    const char* wait;          // main clears it and waits
    const char* locals = "";   // main's declarations
  };
  const char* kHanded = "unsigned char *handed;\nvoid t0(void) interrupt 1 { if (handed) *handed = 1; }\n";
  const Shape shapes[] = {
      {"*p = 1", "unsigned char ready; unsigned char *p = &ready;\n"
                 "void t0(void) interrupt 1 { *p = 1; }\n",
       "ready = 0; while (!ready);"},
      {"(*p)++", "unsigned char count; unsigned char *p = &count;\n"
                 "void t0(void) interrupt 1 { (*p)++; }\n",
       "count = 0; while (count < 3);"},
      {"p->ready = 1", "struct State { unsigned char ready; int n; } st; struct State *sp = &st;\n"
                       "void t0(void) interrupt 1 { sp->ready = 1; }\n",
       "st.ready = 0; while (!st.ready);"},
      {"handler table", "unsigned char done;\nvoid mark(void) { done = 1; }\nvoid idle(void) { }\n"
                        "void (code *handlers[2])(void) = { idle, mark };\nunsigned char which = 1;\n"
                        "void t0(void) interrupt 1 { handlers[which](); }\n",
       "done = 0; while (!done);"},
      {"array", "unsigned char flags[4];\nvoid t0(void) interrupt 1 { flags[2] = 1; }\n",
       "flags[2] = 0; while (!flags[2]);"},
      {"extern", "extern unsigned char ready;\nvoid t0(void) interrupt 1 { ready = 1; }\nunsigned char ready;\n",
       "ready = 0; while (!ready);"},
      {"macro", "#define SET_READY() ready = 1\nbit ready;\nvoid t0(void) interrupt 1 { SET_READY(); }\n",
       "ready = 0; while (!ready);"},
      {"typedef", "typedef unsigned int u16;\nu16 ticks;\nvoid t0(void) interrupt 1 { ticks++; }\n",
       "ticks = 0; while (ticks < 3);"},
      {"static local struct", kHanded, "handed = &state.ready; state.ready = 0; while (!state.ready);",
       "static struct { unsigned char count; unsigned char ready; } state;"},
      {"static local enum", kHanded, "handed = (unsigned char *)&state; state = WAITING; while (state != READY);",
       "static enum { WAITING, READY } state;"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    TempFolder dir;
    std::string hex = build_hex(dir, std::string("#include <reg52.h>\n") + shape.declarations +
                                         "void main(void)\n{\n  " + shape.locals + "\n"
                                         "  TMOD = 0x02; TH0 = 0; TL0 = 0; ET0 = 1; EA = 1; TR0 = 1;\n"
                                         "  " + shape.wait + "\n"
                                         "  P1 = 0x5A;\n"
                                         "  *((unsigned char xdata *)0xFFFF) = 1;\n"
                                         "  while (1);\n}\n");
    auto ports = ports_at_marker(hex, 0.1);
    EXPECT_EQ(ports[1], 0x5A);
  }
}

// Main's 16- and 32-bit divisions, products and remainders while a timer interrupt does its
// own: main's sums must be those computed here.
TEST(S51Programs, ArithmeticInMainSurvivesAnInterruptThatDivides) {
  unsigned short sum = 0;
  unsigned int lsum = 0;
  for (unsigned short i = 1; i < 300; i++) {
    sum = static_cast<unsigned short>(sum + 60000u / i + 60000u % i + static_cast<unsigned short>(i * 7u));
    lsum += 1000000u / i + 1000000u % i + i * 3u;
  }
  TempFolder dir;
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n"
                              "unsigned int isr_sum; unsigned char ticks;\n"
                              "void t0(void) interrupt 1\n{\n"
                              "  unsigned int v = TL0 * 37u + 1000u;\n"
                              "  unsigned long l = 123456UL + TL0;\n"
                              "  TH0 = 0xC0; ticks++;\n"
                              "  isr_sum += v / 10u + v % 10u + (unsigned int)(v * 3u);\n"
                              "  isr_sum += (unsigned int)(l / 100UL + l % 7UL + l * 3UL);\n}\n"
                              "void main(void)\n{\n"
                              "  unsigned int i, sum = 0; unsigned long ls = 0;\n"
                              "  TMOD = 0x01; TH0 = 0xC0; TL0 = 0; ET0 = 1; EA = 1; TR0 = 1;\n"
                              "  for (i = 1; i < 300; i++) {\n"
                              "    sum += 60000u / i + 60000u % i + i * 7u;\n"
                              "    ls += 1000000UL / i + 1000000UL % i + (unsigned long)i * 3UL;\n  }\n"
                              "  EA = 0;\n"
                              "  P0 = sum; P1 = sum >> 8; P2 = ls; P3 = ticks;\n"
                              "  *((unsigned char xdata *)0xFFFF) = 1;\n"
                              "  while (1);\n}\n");
  Simulator sim(config_for(hex));
  ASSERT_TRUE(sim.ok()) << sim.error();
  sim.break_on_xram_write(0xFFFF);
  ASSERT_EQ(sim.run_for(5.0), Stop::Breakpoint) << "the program did not reach its end";
  EXPECT_EQ(sim.port(0) | sim.port(1) << 8, sum);
  EXPECT_EQ(sim.port(2), lsum & 0xFF);
  EXPECT_GT(sim.port(3), 10) << "the interrupt did not run often enough";
}

TEST(S51Programs, PrintfPrintsFloats) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial +
                                       "#include <stdio.h>\n"
                                       "void main(void){\n"
                                       "float f = 2.5; char buf[16];\n"
                                       "serial_init(); TI=1;\n"
                                       "printf(\"%.2f|\", f);\n"
                                       "sprintf(buf, \"%6.1f\", -f * 3);\n"
                                       "printf(\"%s|%d\\n\", buf, 7);\n"
                                       "while(1);\n"
                                       "}\n");
  auto r = brivale::s51::run_hex(hex, 0.1);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "2.50|  -7.5|7\r\n");
}

// A format kept in code memory or behind a char pointer prints floats as a literal one does.
TEST(S51Programs, PrintfPrintsFloatsThroughAFormatNotWrittenAtTheCall) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial +
                                       "#include <stdio.h>\n"
                                       "code char fmt[] = \"%.2f|\";\n"
                                       "void main(void){\n"
                                       "float f = 2.5; char buf[16]; char *p = \"%6.1f\";\n"
                                       "serial_init(); TI=1;\n"
                                       "printf(fmt, f);\n"
                                       "sprintf(buf, p, -f * 3);\n"
                                       "printf(\"%s\\n\", buf);\n"
                                       "while(1);\n"
                                       "}\n");
  auto r = brivale::s51::run_hex(hex, 0.1);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "2.50|  -7.5\r\n");
}

// In a program with interrupt routines the supplied putchar and _getkey work beside a serial
// routine that takes TI and RI: while the serial interrupt is off they poll as Keil's do, while
// it is on they send and wait with it off for the time.
TEST(S51Programs, SuppliedSerialFunctionsWorkWithTheSerialInterruptOffAndOn) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial +
                                       "#include <stdio.h>\n"
                                       "unsigned char taken;\n"
                                       "void serial(void) interrupt 4 { if(RI){ RI=0; taken++; } if(TI) TI=0; }\n"
                                       "void main(void){\n"
                                       "char c;\n"
                                       "serial_init(); TI=1;\n"
                                       "printf(\"ab\\n\");\n"
                                       "while(!TI);\n"
                                       "ES=1; EA=1;\n"
                                       "printf(\"cd\");\n"
                                       "c=getchar(); putchar(c+1);\n"
                                       "P1=ES; P2=taken;\n"
                                       "while(1);\n"
                                       "}\n");
  auto r = brivale::s51::run_hex(hex, 0.2, std::string(100, 'x'));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "ab\r\ncdxy");
  EXPECT_EQ(r.ports[1], 1);
  EXPECT_GT(r.ports[2], 0);  // the routine took the bytes that came while getchar did not wait
}

// Keil's byte conversions in formats that are not written at the call: in a macro, in a code
// array, behind a pointer (and into sprintf), and in a call in a macro body, with char arguments
// as Keil passes them, also cast.
TEST(S51Programs, ByteConversionsThroughAFormatNotWrittenAtTheCall) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial +
                                       "#include <stdio.h>\n"
                                       "#define FMT \"%bu:%bu|\"\n"
                                       "#define uchar unsigned char\n"
                                       "#define SHOW(v) printf(\"<%bd %bu>\", (signed char)(v), v)\n"
                                       "#define SAY(f, s, v) printf(f, s, v)\n"
                                       "code char cf[] = \"%bu %bd %bx %bc %d %ld|\";\n"
                                       "void main(void){\n"
                                       "uchar a = 12, b = 34, x = 0xc8; signed char m = -5; char z = 'Z';\n"
                                       "char buf[16]; char *p = \"[%5bd][%-*bu]\";\n"
                                       "serial_init(); TI=1;\n"
                                       "printf(FMT, a, b);\n"
                                       "printf(cf, (uchar)200, m, x, z, -300, 70000L);\n"
                                       "sprintf(buf, p, m, 4, ((unsigned char)b));\n"
                                       "printf(\"%s|\", buf);\n"
                                       "SHOW(m); SHOW((uchar)250); SAY(\"%s%bu\", \"=\", (uchar)7);\n"
                                       "p = \"%bx%%%bd\\n\"; printf(p, (char)0xff, (signed char)-1);\n"
                                       "while(1);\n"
                                       "}\n");
  auto r = brivale::s51::run_hex(hex, 0.2);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "12:34|200 -5 c8 Z -300 70000|[   -5][34  ]|<-5 251><-6 250>=7ff%-1\r\n");
}

// A float that reaches a format not written at the call from a constant or a math function
// prints as a float, also where the program never says float or double.
TEST(S51Programs, FloatsFromConstantsAndMathFunctionsThroughAFormatNotWrittenAtTheCall) {
  const struct {
    const char *head, *call, *printed;
  } cases[] = {
      {"", "printf(f, 1.5); printf(f, .25); printf(f, 2e1);", "1.50|0.25|20.00|"},
      {"#include <math.h>\n", "printf(f, sqrt(n));", "1.41|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    TempFolder dir;
    std::string hex = build_hex(dir, kSerial + "#include <stdio.h>\n" + c.head +
                                         "code char f[] = \"%.2f|\";\n"
                                         "void main(void){\n"
                                         "int n = 2;\n"
                                         "serial_init(); TI=1;\n" +
                                         c.call +
                                         "\nwhile(1);\n"
                                         "}\n");
    auto r = brivale::s51::run_hex(hex, 0.2);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.uart, c.printed);
  }
}

// Beside the serial block's routine, which takes TI, the program's own code keeps Keil's ways
// of sending: wait after the byte (send), wait before it (an own putchar, printf through it),
// TI set or cleared by hand, in macros too; a member named TI is no register bit.
TEST(S51Programs, OwnSendingWorksBesideTheSerialBlocksRoutine) {
  const std::string routine =
      "volatile bit zelkor_serial_ti;\n"
      "void zelkor_serial_isr(void) interrupt 4 { if(RI) RI=0; if(TI){ TI=0; zelkor_serial_ti=1; } }\n"
      "char putchar(char c){ while(!TI); TI=0; SBUF=c; return c; }\n"
      "struct { unsigned char TI; } s;\n"
      "#define SENT TI\n"
      "#define SEND(c) SBUF=c; while(!SENT); SENT=0\n";
  const struct {
    std::string set_up, expected;
  } cases[] = {
      {"", "acb\n"},
      {"TI=1;", "xacb\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set_up);
    TempFolder dir;
    std::string hex = build_hex(dir, kSerial + "#include <stdio.h>\n" + routine +
                                         "void main(void){\n"
                                         "serial_init(); ES=1; EA=1; " + c.set_up + "\n"
                                         "if(TI) send('x');\n"
                                         "send('a'); SEND('c'); TI=1; printf(\"b\\n\");\n"
                                         "s.TI=7; P1=s.TI;\n"
                                         "while(1);\n"
                                         "}\n");
    auto r = brivale::s51::run_hex(hex, 0.2);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.uart, c.expected);
    EXPECT_EQ(r.ports[1], 7);
  }
}

// Reads up to '.' through getchar, counting into P1, then one more through _getkey, and sends
// that one plus one.
const std::string kEchoMain =
    "void main(void){\n"
    "char c; unsigned char n = 0;\n"
    "serial_init(); TI=1;\n"
    "while ((c = getchar()) != '.') n++;\n"
    "c = _getkey();\n"
    "putchar(c + 1);\n"
    "P1 = n;\n"
    "while(1);\n"
    "}\n";

// Keil's getchar waits for a byte on the UART and echoes it; _getkey only waits.
TEST(S51Programs, GetcharEchoesWhatTheSerialPortReceives) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial + "#include <stdio.h>\n" + kEchoMain);
  auto r = brivale::s51::run_hex(hex, 0.1, "abc.x");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "abc.y");
  EXPECT_EQ(r.ports[1], 3);
}

// A program's own getchar or _getkey written in Keil's form (returning char) stands in for the
// supplied one: its own getchar is what getchar and gets read, its own _getkey is what the
// supplied getchar waits on and echoes.
TEST(S51Programs, OwnGetcharAndGetkeyInKeilsFormAreThoseTheProgramReads) {
  const struct {
    const char* own;
    const char* echoed;
  } cases[] = {
      {"char getchar(void){ char c; while(!RI); c=SBUF; RI=0; putchar(c=='b'?'B':c); return c; }\n", "aBc.y"},
      {"char _getkey(void){ unsigned char c; while(!RI); c=SBUF; RI=0; return c=='b'?'B':c; }\n", "aBc.y"},
      {"extern char getchar(void);\nchar getchar(void){ char c; while(!RI); c=SBUF; RI=0; return c; }\n", "y"},
      {"unsigned char _getkey(void);\nchar putchar(char c){ while(!TI); TI=0; SBUF=c+1; return c; }\n"
       "unsigned char _getkey(void){ while(!RI); RI=0; return SBUF; }\n", "bcd/z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.own);
    TempFolder dir;
    std::string hex = build_hex(dir, kSerial + "#include <stdio.h>\n" + c.own + kEchoMain);
    auto r = brivale::s51::run_hex(hex, 0.1, "abc.x");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.uart, c.echoed);
    EXPECT_EQ(r.ports[1], 3);
  }
}

// putchar and getchar called without <stdio.h> (Keil warns and builds): supplied all the same.
TEST(S51Programs, SerialFunctionsCalledWithoutStdioAreSupplied) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial + "void main(void){ char c; serial_init(); TI=1;\n"
                                             "putchar('a'); c = getchar(); putchar(c + 1); while(1); }\n");
  auto r = brivale::s51::run_hex(hex, 0.2, "xz");  // s51 may miss a lone byte of input
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "axy");
}

// Keil's gets(s, n) reads through getchar (echoed) up to the line feed, at most n-1 characters,
// and ends the text with a zero: the byte after a buffer of n stays as it was.
TEST(S51Programs, KeilsGetsReadsALineOfAtMostNMinusOneCharacters) {
  TempFolder dir;
  std::string hex = build_hex(dir, kSerial +
                                       "#include <stdio.h>\n"
                                       "struct { char a[6]; char guard; } s = { \"\", 'G' };\n"
                                       "void main(void){\n"
                                       "unsigned char b[10], c[2] = \"x\", d[8];\n"
                                       "serial_init(); TI=1;\n"
                                       "gets(s.a, sizeof s.a);\n"
                                       "gets(b, 10); gets(c, 1);\n"
                                       "P1 = gets(d, sizeof d) == d;\n"
                                       "printf(\"[%s][%s][%s][%s]%c\\n\", s.a, b, c, d, s.guard);\n"
                                       "while(1);\n"
                                       "}\n");
  auto r = brivale::s51::run_hex(hex, 0.2, "hello world\nab\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "hello world\r\nab\r\n[hello][ world][][ab]G\r\n");
  EXPECT_EQ(r.ports[1], 1);
}

// A bdata byte and bit variables beside enough other data to need the bytes 0x08..0x2F.
TEST(S51Programs, BdataLeavesTheLowRamToOtherData) {
  TempFolder dir;
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n"
                              "unsigned char bdata flags;\n"
                              "sbit f0 = flags^0;\nsbit f7 = flags^7;\n"
                              "bit b1;\n"
                              "unsigned char a[70];\n"
                              "unsigned char sum(unsigned char n)\n{\n"
                              "  unsigned char q[10], i, s = 0;\n"
                              "  for (i = 0; i < 10; i++) q[i] = n + i;\n"
                              "  for (i = 0; i < 10; i++) s += q[i];\n"
                              "  return s;\n}\n"
                              "void main(void)\n{\n"
                              "  unsigned char i, bad = 0;\n"
                              "  flags = 0; f7 = 1; b1 = 1;\n"
                              "  for (i = 0; i < 70; i++) a[i] = i;\n"
                              "  f0 = 1;\n"
                              "  for (i = 0; i < 70; i++) if (a[i] != i) bad++;\n"
                              "  P0 = bad; P1 = flags; P2 = sum(1); P3 = b1;\n"
                              "  while (1);\n}\n");
  auto r = brivale::s51::run_hex(hex, 0.01);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.ports[0], 0);
  EXPECT_EQ(r.ports[1], 0x81);
  EXPECT_EQ(r.ports[2], 55);
  EXPECT_EQ(r.ports[3], 1);
}

// A51's numbers inside `#pragma asm`.
TEST(S51Programs, AssemblyWithA51Numbers) {
  TempFolder dir;
  std::string hex = build_hex(dir,
                              "#include <reg52.h>\n"
                              "void main(void)\n{\n"
                              "#pragma asm\n"
                              "  MOV A,#10H\n"
                              "  ADD A,#0FH ; 0FFH in a comment\n"
                              "  MOV P1,A\n"
                              "  MOV P2,#1010B\n"
                              "  MOV P0,#17Q\n"
                              "  SJMP $+2\n"
                              "#pragma endasm\n"
                              "  while (1);\n}\n");
  auto r = brivale::s51::run_hex(hex, 0.001);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.ports[1], 0x1F);
  EXPECT_EQ(r.ports[2], 10);
  EXPECT_EQ(r.ports[0], 15);
}

TEST(S51Programs, MissingHexIsReported) {
  Simulator sim(config_for("/nonexistent/x.hex"));
  EXPECT_FALSE(sim.ok());
  EXPECT_EQ(sim.run_for(0.1), Stop::Failed);
}

}  // namespace

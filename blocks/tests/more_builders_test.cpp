#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "blocks/block_builders.h"
#include "blocks/dialog_rings.h"
#include "expect.h"

using namespace blocks;
using test::check;
using test::stored;

namespace {

// 50000 us are 46080 machine cycles; 65536 - 46080 = 0x4C00: the high byte is -180 (0x4C), the
// low byte -0.
const char* const timer0_init_50000 =
    "\nvoid init_timer0()\n{\nEA=1;\nET0=1;\nTH0=-180;\nTL0=-0;\nTMOD=0x01;\n}\n";
const char* const timer0_head_50000 = "\nvoid timer_0(void) interrupt 1\n{\nTH0=-180;\nTL0=-0;\n";

}  // namespace

TEST(MeasureDialogs, RawValuesOnly) {
  check({
      {"A/D", [] { return build_get_ad_value("v", "2", "c"); }, stored({"v", "2", "0", "0", "0"}, "c")},
      {"A/D empty", [] { return build_get_ad_value("", "", ""); }, stored({"", "", "0", "0", "0"}, "")},
      {"temperature", [] { return build_get_temperature("t", ""); }, stored({"t", "0", "0", "0", "0"}, "")},
      {"temperature empty", [] { return build_get_temperature("", ""); }, stored({"", "0", "0", "0", "0"}, "")},
      {"delay", [] { return build_time_delay("1000", ""); }, stored({"1000", "0", "0", "0", "0"}, "")},
      {"delay empty", [] { return build_time_delay("", ""); }, stored({"", "0", "0", "0", "0"}, "")},
      {"serial byte", [] { return build_com_send_data("buf[i]", "x"); }, stored({"buf[i]", "0", "0", "0", "0"}, "x")},
  });
}

TEST(SerialTextDialog, Items) {
  check({
      {"one ASCII byte", [] { return build_com_send_chinese("a", "", 1, 1); },
       stored({"\nES=0;\nfor(for_1=0;for_1<1;for_1++)\n{\n\nSBUF=zelkor_com_array_name_1[for_1];\n;\nwhile(TI==0);\nTI=0;\n}\nES=1;\n",
               "\nuchar code zelkor_com_array_name_1[1]={97};\n", "for_1", "1", "a"},
              "")},
      {"second block, line break kept", [] { return build_com_send_chinese("A\n中", "c", 2, 2); },
       stored({"\nES=0;\nfor(for_2=0;for_2<4;for_2++)\n{\n\nSBUF=zelkor_com_array_name_2[for_2];\n;\nwhile(TI==0);\nTI=0;\n}\nES=1;\n",
               "\nuchar code zelkor_com_array_name_2[4]={65,10,-42,-48};\n", "for_2", "4", "A\n中"},
              "c")},
      {"counters differ", [] { return build_com_send_chinese("z", "", 7, 12); },
       stored({"\nES=0;\nfor(for_7=0;for_7<1;for_7++)\n{\n\nSBUF=zelkor_com_array_name_12[for_7];\n;\nwhile(TI==0);\nTI=0;\n}\nES=1;\n",
               "\nuchar code zelkor_com_array_name_12[1]={122};\n", "for_7", "1", "z"},
              "")},
  });
}

TEST(SerialTextDialog, CountsBytesNotCharacters) {
  BlockBuild b = build_com_send_chinese("您好世界啊", "", 1, 1);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(*find_item(b.items, "zelkor_parameter_4"), "10");
  EXPECT_EQ(com_send_chinese_message("10"), "您好，您输入的中文的长度是10字节，谢谢!");
  EXPECT_STREQ(com_send_chinese_title, "BRIVALE输入中文长度提示!");
}

TEST(SerialTextDialog, EmptyTextIsRefused) {
  BlockBuild b = build_com_send_chinese("", "", 1, 1);
  EXPECT_FALSE(b.ok());
  EXPECT_TRUE(b.items.empty());
}

TEST(UserCodeDialog, Items) {
  check({
      {"P1=0x55", [] { return build_user_code("P1=0x55", ""); }, stored({"\nP1=0x55\n", "\nP1=0x55", "0", "0", "0"}, "")},
      {"re-opened and confirmed", [] { return build_user_code("\nP1=0x55", ""); },
       stored({"\n\nP1=0x55\n", "\n\nP1=0x55", "0", "0", "0"}, "")},
      {"several lines", [] { return build_user_code("a=1;\nb=2;", ""); },
       stored({"\na=1;\nb=2;\n", "\na=1;\nb=2;", "0", "0", "0"}, "")},
      {"empty", [] { return build_user_code("", ""); }, stored({"\n\n", "\n", "0", "0", "0"}, "")},
  });
}

TEST(ExternalInterruptDialogs, Items) {
  check({
      {"INT0 falling open", [] { return build_init_external_interrupt(1, 1, 1, ""); },
       stored({"\nEA=1;\n\nIT0=1;\n\nEX0=1;\n", "1", "1", "1", "0"}, "")},
      {"INT1 low closed", [] { return build_init_external_interrupt(2, 2, 2, ""); },
       stored({"\nEA=1;\n\nIT1=0;\n\nEX1=0;\n", "2", "2", "2", "0"}, "")},
      {"INT0 low open", [] { return build_init_external_interrupt(1, 2, 1, ""); },
       stored({"\nEA=1;\n\nIT0=0;\n\nEX0=1;\n", "1", "2", "1", "0"}, "")},
      {"INT1 routine", [] { return build_external_interrupt_start(2, "P1=0;", ""); },
       stored({"\nvoid Exirq1(void) interrupt 2\n{\nP1=0;", "2", "P1=0;", "0", "0"}, "")},
      {"INT0 empty routine", [] { return build_external_interrupt_start(1, "", ""); },
       stored({"\nvoid Exirq0(void) interrupt 0\n{\n", "1", "", "0", "0"}, "")},
      {"routine of several lines", [] { return build_external_interrupt_start(1, "a=1;\nb=2;", ""); },
       stored({"\nvoid Exirq0(void) interrupt 0\n{\na=1;\nb=2;", "1", "a=1;\nb=2;", "0", "0"}, "")},
  });
}

TEST(TimerInterruptDialogs, Items) {
  check({
      {"timer 0, 50000 us", [] { return build_timer_interrupt_start(1, "P1=~P1", 1, 50000, ""); },
       stored({std::string("\n") + timer0_init_50000 + timer0_head_50000 + "P1=~P1;\n", "1", "50000", "0", "0"}, "")},
      {"state changes nothing", [] { return build_timer_interrupt_start(1, "P1=~P1", 2, 50000, ""); },
       stored({std::string("\n") + timer0_init_50000 + timer0_head_50000 + "P1=~P1;\n", "1", "50000", "0", "0"}, "")},
      {"timer 1, 278 us (256 cycles): its own mode bits", [] { return build_timer_interrupt_start(2, "x++", 2, 278, ""); },
       stored({"\n\nvoid init_timer1()\n{\nEA=1;\nET1=1;\nTH1=-1;\nTL1=-0;\nTMOD=(TMOD&0x0F)|0x10;\n}\n"
               "\nvoid timer_1(void) interrupt 3\n{\nTH1=-1;\nTL1=-0;\nx++;\n",
               "2", "278", "0", "0"},
              "")},
      {"t = 1, empty routine", [] { return build_timer_interrupt_start(1, "", 1, 1, ""); },
       stored({"\n\nvoid init_timer0()\n{\nEA=1;\nET0=1;\nTH0=-1;\nTL0=-1;\nTMOD=0x01;\n}\n"
               "\nvoid timer_0(void) interrupt 1\n{\nTH0=-1;\nTL0=-1;\n;\n",
               "1", "1", "0", "0"},
              "")},
      {"open timer 0", [] { return build_timer_open_shutdown(1, 1, ""); }, stored({"\nEA=1;\nTR0=1;\n", "1", "1", "0", "0"}, "")},
      {"close timer 0", [] { return build_timer_open_shutdown(1, 2, ""); }, stored({"\nTR0=0;\n", "1", "2", "0", "0"}, "")},
      {"open timer 1", [] { return build_timer_open_shutdown(2, 1, ""); }, stored({"\nEA=1;\nTR1=1;\n", "2", "1", "0", "0"}, "")},
      {"close timer 1", [] { return build_timer_open_shutdown(2, 2, "停"); }, stored({"\nTR1=0;\n", "2", "2", "0", "0"}, "停")},
  });
}

namespace {

// The value a "<reg>=-<n>;" line of the fragment leaves in the 8-bit register.
int register_byte(const std::string& fragment, const std::string& reg) {
  const std::size_t at = fragment.find(reg + "=-");
  EXPECT_NE(at, std::string::npos) << reg;
  return (256 - std::stoi(fragment.substr(at + reg.size() + 2)) % 256) % 256;
}

}  // namespace

// The period typed is in microseconds; the timer counts machine cycles of 12 clocks at 11.0592 MHz.
TEST(TimerInterruptDialogs, ReloadIsTheSixteenBitComplementOfThePeriodInMachineCycles) {
  const struct {
    int us, cycles;
  } periods[] = {{1, 1},         {80, 74},       {255, 235},       {256, 236},       {278, 256},
                 {1000, 922},    {4660, 4295},   {10000, 9216},    {50000, 46080},   {59999, 55295},
                 {65535, 60397}, {71110, 65535}};
  for (const auto& [t, cycles] : periods) {
    EXPECT_EQ(timer_reload_cycles(t), cycles) << t;
    for (int timer : {1, 2}) {
      const BlockBuild b = build_timer_interrupt_start(timer, "", 1, t, "");
      ASSERT_TRUE(b.ok()) << t;
      const std::string& fragment = *find_item(b.items, "zelkor_parameter_1");
      const std::string n = timer == 1 ? "0" : "1";
      // init function and interrupt routine load the same value
      const std::size_t routine = fragment.find("interrupt");
      for (const std::string& part : {fragment.substr(0, routine), fragment.substr(routine)}) {
        const int reload = register_byte(part, "TH" + n) * 256 + register_byte(part, "TL" + n);
        EXPECT_EQ(reload, 65536 - cycles) << "t = " << t << ", timer " << timer;
      }
    }
  }
}

TEST(TimerInterruptDialogs, PeriodsATimerCannotCountAreRefused) {
  for (int t : {0, -1, -300, 71111, 100000, 2147483647}) {
    const BlockBuild b = build_timer_interrupt_start(1, "P1=~P1", 1, t, "");
    EXPECT_FALSE(b.ok()) << t;
    EXPECT_EQ(b.error, timer_period_refused_message);
    EXPECT_TRUE(b.items.empty());
  }
}

// A re-open refills the routine box from the fragment, the only place the routine is stored.
TEST(TimerInterruptDialogs, RoutineComesBackFromTheStoredFragment) {
  const std::string routines[] = {"P1=~P1", "", "P1=0;\nP2=1;\nif(a){b();}", "x(void) interrupt 5\n{\nTH0=1;", "中文;\n"};
  for (int timer : {1, 2}) {
    for (const std::string& routine : routines) {
      SCOPED_TRACE(std::to_string(timer) + ": " + routine);
      const BlockBuild built = build_timer_interrupt_start(timer, routine, 1, 1000, "");
      ASSERT_TRUE(built.ok());
      EXPECT_EQ(timer_routine_from_fragment(*find_item(built.items, "zelkor_parameter_1")), routine);
    }
  }
  struct Case {
    const char* what;
    std::string fragment;
    std::string routine;
  };
  const Case cases[] = {
      // The older layout: the high byte without borrow and the same mode line for both timers.
      {"older layout",
       "\n\nvoid init_timer1()\n{\nEA=1;\nET1=1;\nTH1=-1;\nTL1=-0;\nTMOD=0x01;\n}\n"
       "\nvoid timer_1(void) interrupt 3\n{\nTH1=-1;\nTL1=-0;\nP2=0;\n",
       "P2=0"},
      {"placed, never confirmed", "0", ""},
      {"no timer chosen", "\n", ""},
      {"cut inside the reload lines", "\nvoid timer_0(void) interrupt 1\n{\nTH0=-4;", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(timer_routine_from_fragment(c.fragment), c.routine) << c.what;
}

TEST(LogicDialog, Items) {
  check({
      {"c=a<<2", [] { return build_logic("c", "a", "<<", "2", ""); }, stored({"\nc=a<<2;\n", "c", "a", "<<", "2"}, "")},
      {"P1=P1^0xff", [] { return build_logic("P1", "P1", "^", "0xff", ""); },
       stored({"\nP1=P1^0xff;\n", "P1", "P1", "^", "0xff"}, "")},
      {"all empty", [] { return build_logic("", "", ">>", "", ""); }, stored({"\n=>>;\n", "", "", ">>", ""}, "")},
  });
  const TextRing& ring = logic_operator_ring();
  ASSERT_EQ(ring.items.size(), 5u);
  EXPECT_EQ(ring.items[ring.default_index].value, ">>");
  EXPECT_EQ(ring.items[2].label, "异或");
}

TEST(IicDialogs, Items) {
  const std::string header =
      "\nenum  eepromtype {AT2401,AT2402,AT2404,AT2408,AT2416,AT2432,AT2464,AT24128,AT24256};/*器件的型号*/\n"
      "#define zelkor_iic_initialize 0xaa\n";
  check({
      {"init", [] { return build_init_iic("P1^0", "P1^1", ""); },
       stored({header + "sbit SDA=P1^0;\nsbit SCL=P1^1;\n", "P1^0", "P1^1", "0", "0"}, "")},
      {"write", [] { return build_write_iic("buf", "8", "0x10", "0xa0", "AT2402", "w"); },
       stored({"\n\nRW24xx(buf,8,0x10,0xa0,AT2402);\n", "buf", "8", "0x10", "0xa0", "AT2402"}, "w")},
      {"read", [] { return build_read_iic("buf", "8", "0x10", "0xa0", "AT2402", ""); },
       stored({"\nRW24xx(buf,8,0x10,0xa0|0x01,AT2402);\n", "buf", "8", "0x10", "0xa0", "AT2402"}, "")},
      {"write empty fields", [] { return build_write_iic("", "", "", "", "AT2402", ""); },
       stored({"\n\nRW24xx(,,,,AT2402);\n", "", "", "", "", "AT2402"}, "")},
  });
}

TEST(IicDialogs, Rings) {
  const TextRing& sda = iic_sda_ring();
  ASSERT_EQ(sda.items.size(), 32u);
  EXPECT_EQ(sda.items[0].label, "P0_0");
  EXPECT_EQ(sda.items[0].value, "P0^0");
  EXPECT_EQ(sda.items[13].label, "P1_5");
  EXPECT_EQ(sda.items[13].value, "P1^5");
  EXPECT_EQ(sda.items[31].value, "P3^7");
  EXPECT_EQ(sda.items[sda.default_index].value, "P0^0");
  EXPECT_EQ(iic_scl_ring().items[iic_scl_ring().default_index].value, "P0^1");
  const TextRing& devices = iic_device_ring();
  ASSERT_EQ(devices.items.size(), 9u);
  EXPECT_EQ(devices.items[devices.default_index].value, "AT2402");
  EXPECT_EQ(devices.items[8].value, "AT24256");
}

TEST(SubFileDialog, PathStoredAsItIs) {
  check({
      {"path", [] { return build_sub_file("/home/u/sub.vlx", ""); }, stored({"/home/u/sub.vlx", "0", "0", "0", "0"}, "")},
      {"stored form", [] { return build_sub_file("c:\\p\\子程序.vlx", ""); },
       stored({"c:\\p\\子程序.vlx", "0", "0", "0", "0"}, "")},
      {"empty", [] { return build_sub_file("", ""); }, stored({"", "0", "0", "0", "0"}, "")},
  });
}

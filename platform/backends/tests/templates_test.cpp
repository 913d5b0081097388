// The shipped C templates, joined with block fragments the way generation joins its areas,
// built by the 8051 back end and run in s51.
#include <gtest/gtest.h>

#include <string>

#include "s51_sim.h"
#include "test_support.h"

namespace {

using namespace brivale::testing;
using brivale::s51::Simulator;
using brivale::s51::Stop;

std::string section(const std::string& name) {
  std::string text = read_file(std::string(BRIVALE_TEMPLATES_DIR) + "/section_" + name + ".c");
  EXPECT_FALSE(text.empty()) << "template " << name;
  return text;
}

// The five areas of a generated program; `join` puts them together in generation's order.
struct Program {
  std::string globals = section("-1");
  std::string functions = section("0");
  std::string head = section("1");
  std::string locals = "\n";
  std::string body;
  bool timer0 = false;
  bool timer1 = false;

  void statement(const std::string& fragment) { body += "\n" + fragment + "\n"; }
  void use_template(const std::string& name) { statement(section(name)); }

  std::string join() const {
    std::string h = head + locals;
    if (timer0) h += "\ninit_timer0();\n";
    if (timer1) h += "\ninit_timer1();\n";
    return globals + functions + h + body + "\n\n}\n";
  }
};

// Stops s51 where the program writes it (a user-code block in the tests' programs).
const std::string kMarker = "*((unsigned char xdata *)0xFFFF)=1;";
const std::string kSendRule = "ES=0;\nSBUF=%;\nwhile(TI==0);\nTI=0;\nES=1;\n";

std::string send(const std::string& what) {
  std::string s = kSendRule;
  return s.replace(s.find('%'), 1, what);
}

std::string build_ok(const TempFolder& dir, const Program& p) {
  const std::string hex = dir.file("t.hex");
  BuildOutcome o = build(p.join(), hex);
  EXPECT_EQ(o.result, 0) << o.message << "\n---\n" << p.join();
  return hex;
}

TEST(Templates, FixedSectionsHaveTheShapeGenerationNeeds) {
  EXPECT_EQ(section("1"), "\nvoid main(void)\n{\n");  // locals follow it directly
  EXPECT_EQ(section("9"), "zelkor_get_ad_value(");      // + channel + ");"
  EXPECT_EQ(section("10"), "=zelkor_get_temperature();");
}

TEST(Templates, CompileWithEveryKindOfBlockFragment) {
  TempFolder dir;
  Program p;
  // type 2 before the initialisation block: a global
  p.globals += "\nunsigned int ticks=0;\n";
  // type 32: the I2C bus, always in the globals area
  p.globals +=
      "\n\nenum  eepromtype {AT2401,AT2402,AT2404,AT2408,AT2416,AT2432,AT2464,AT24128,AT24256};"
      "/*器件的型号*/\n#define zelkor_iic_initialize 0xaa\nsbit SDA=P1^0;\nsbit SCL=P1^1;\n\n";
  // types 28/29 timer 0 and 26/27 external interrupt 1 routines
  p.functions +=
      "\n\n\nvoid init_timer0()\n{\nEA=1;\nET0=1;\nTH0=-195;\nTL0=-80;\nTMOD=0x01;\n}\n"
      "\nvoid timer_0(void) interrupt 1\n{\nTH0=-195;\nTL0=-80;\nticks++;\n\n\n\n}\n\n";
  p.timer0 = true;
  p.functions += "\n\nvoid Exirq1(void) interrupt 2\n{\nP2=0;\n\n\n}\n\n";
  // type 24 outside main: the array the I2C blocks use
  p.functions += "\nuchar buf[8];\n";
  // main locals: type 2, type 20's array and counter, type 21's counter
  p.locals += "\nunsigned char value=0;\n\nint temp=0;\n";
  p.locals += "\nuchar code zelkor_com_array_name_1[4]={-42,-48,-50,-60};\n\nint for_1=0;\n";
  p.locals += "\n unsigned int i_1=0;\n";
  p.use_template("3");
  p.use_template("4");
  p.use_template("8");
  p.statement("\nEA=1;\n\nIT1=1;\n\nEX1=1;\n");          // type 25
  p.statement("\nEA=1;\nTR0=1;\n");                      // type 30
  p.statement("\nvalue=" + section("9") + "1);\n");     // type 9
  p.statement("\ntemp" + section("10") + "\n");         // type 10
  p.statement("P1_3=0;\n");                              // type 11
  p.statement("value=P1;\n");                            // type 12
  p.statement("\nvalue=value+1;\n");                     // types 5, 31
  p.statement("\nzelkor_delay_1ms(10);\n");              // type 23
  p.statement("\nfor(i_1=0;i_1<3;i_1++)\n{\n");          // type 21
  p.statement("\nES=0;\nfor(for_1=0;for_1<4;for_1++)\n{\n\nSBUF=zelkor_com_array_name_1[for_1];"
              "\n;\nwhile(TI==0);\nTI=0;\n}\nES=1;\n");  // type 20
  p.statement("\n}\n");                                  // type 22
  p.statement("\nwhile(1)\n{\n");                        // type 17
  p.statement("\nif(value>100)\n{\n");                   // type 13
  p.statement("\n" + send("value"));                     // type 19
  p.statement("\n}\n");                                  // type 14
  p.statement("\nelse\n{\n");                            // type 15
  p.statement("\n\nRW24xx(buf,8,0x10,0xa0,AT2402);\n"); // type 33
  p.statement("\nRW24xx(buf,8,0x10,0xa0|0x01,AT24256);\n");  // type 34
  p.statement("\n}\n");                                  // type 16
  p.statement("\n}\n");                                  // type 18
  build_ok(dir, p);
}

TEST(Templates, WithoutTheI2cBlockTheEepromRoutineIsLeftOut) {
  TempFolder dir;
  Program p;
  build_ok(dir, p);  // RW24xx needs SDA/SCL from the I2C block; without it nothing refers to them
}

TEST(Templates, DelayOf100msTakes100msOfSimulatedTime) {
  TempFolder dir;
  Program p;
  p.use_template("3");
  p.statement(kMarker);
  p.statement("\nzelkor_delay_1ms(100);\n");
  p.statement(kMarker);
  p.statement("\nzelkor_delay_1ms(1);\n");
  p.statement(kMarker);
  std::string hex = build_ok(dir, p);
  brivale::s51::Config c;
  c.hex_path = hex;
  Simulator sim(c);
  ASSERT_TRUE(sim.ok()) << sim.error();
  sim.break_on_xram_write(0xFFFF);
  ASSERT_EQ(sim.run_for(1.0), Stop::Breakpoint);
  const double start = sim.seconds();
  ASSERT_EQ(sim.run_for(1.0), Stop::Breakpoint);
  const double hundred = sim.seconds() - start;
  ASSERT_EQ(sim.run_for(1.0), Stop::Breakpoint);
  const double one = sim.seconds() - start - hundred;
  EXPECT_NEAR(hundred, 0.100, 0.005) << "zelkor_delay_1ms(100) took " << hundred << " s";
  EXPECT_NEAR(one, 0.001, 0.0002) << "zelkor_delay_1ms(1) took " << one << " s";
}

TEST(Templates, SerialSetUpAndReceiveBuffer) {
  TempFolder dir;
  Program p;
  p.locals += "\nunsigned char k=0;\n";
  p.use_template("3");
  // wait for the first three bytes, echo them, then report how many arrived in all
  p.statement("while(zelkor_serial_receive_bytes<3);");
  p.statement("for(k=0;k<3;k++)\n{\n" + send("zelkor_serial_buffer[k]") + "}");
  p.statement("zelkor_delay_1ms(20);");
  p.statement(send("'0'+zelkor_serial_receive_bytes"));
  p.statement("while(1);");
  std::string hex = build_ok(dir, p);
  // twelve bytes sent: the buffer keeps the first ten
  auto r = brivale::s51::run_hex(hex, 0.1, "abcdefghijkl");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, "abc:");  // ':' is '0'+10
}

TEST(Templates, SensorsThatDoNotAnswerGiveTheirNoValueResults) {
  TempFolder dir;
  Program p;
  p.locals += "\nint temp=0;\n\nunsigned char value=0;\n";
  p.use_template("3");
  p.use_template("8");
  p.statement("\ntemp" + section("10") + "\n");
  p.statement(send("temp==-1000 ? 'N' : 'Y'"));
  p.statement("\nvalue=" + section("9") + "0);\n");
  p.statement(send("value"));
  p.statement("while(1);");
  std::string hex = build_ok(dir, p);
  // no DS18B20 on P3.7 and no ADC0832 driving P3.6: the lines stay high
  auto r = brivale::s51::run_hex(hex, 0.05);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.uart, std::string("N\xFF"));
  EXPECT_EQ(r.ports[3] & 0x20, 0x20);  // ADC0832 chip select released
}

}  // namespace

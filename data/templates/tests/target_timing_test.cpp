// The device routines as the 8051 back end builds them, timed in s51: every write of the
// program to the device's pins is replayed into the device model, which holds the real
// machine-cycle timing against the datasheet's windows. (The host tests count a cost model;
// this counts the real code.) The replay feeds nothing back, so the lines read high: no device.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "pin_device.h"
#include "s51_sim.h"
#include "test_support.h"

namespace {

using namespace brivale::devices;

std::string section(const std::string& name) {
  return brivale::testing::read_file(std::string(BRIVALE_TEMPLATES_DIR) + "/section_" + name + ".c");
}

// A generated program: the start-up templates with `globals` and `functions` added to their
// areas, then main's statements; its end writes the end marker over and over.
std::string program(const std::string& globals, const std::string& functions, const std::string& body) {
  return section("-1") + globals + section("0") + functions + section("1") + body +
         "\nwhile(1)\n{\n*((unsigned char xdata *)0xFFFF)=1;\n}\n\n}\n";
}

struct PinEvent {
  enum Kind { Write, Read, End } kind;
  Cycle at;
  std::uint8_t latch;
};

// Splits the answer of repeated "run / expression sim_ticks / expression portN_odr" into the
// events the breakpoints stopped at.
std::vector<PinEvent> parse_events(const std::string& answer) {
  std::vector<PinEvent> events;
  std::istringstream in(answer);
  std::string line;
  PinEvent::Kind kind = PinEvent::End;
  std::vector<unsigned long long> numbers;
  while (std::getline(in, line)) {
    if (line.find("Event `write' at xram") != std::string::npos) kind = PinEvent::End;
    else if (line.find("Event `write' at bits") != std::string::npos) kind = PinEvent::Write;
    else if (line.find("Event `read' at bits") != std::string::npos) kind = PinEvent::Read;
    else if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
      numbers.push_back(std::stoull(line));
    if (numbers.size() == 2) {
      events.push_back({kind, numbers[0] / 12, static_cast<std::uint8_t>(numbers[1])});
      numbers.clear();
    }
  }
  return events;
}

// Builds and runs `text`, stopping at each write to the `bits` of `port` (and each read, with
// `reads`), up to `most` stops; the events up to the end marker, which is the last one.
std::vector<PinEvent> replay(const std::string& text, int port, std::uint8_t bits, bool reads, int most) {
  brivale::testing::TempFolder dir;
  const std::string hex = dir.file("t.hex");
  const auto built = brivale::testing::build(text, hex);
  EXPECT_EQ(built.result, 0) << built.message;
  brivale::s51::Config config;
  config.hex_path = hex;
  brivale::s51::Simulator sim(config);
  EXPECT_TRUE(sim.ok()) << sim.error();
  if (built.result != 0 || !sim.ok()) return {};
  // The runs need no answers, so they go in one script; read from a file, its output comes
  // in order.
  std::string script = "break xram w 0xffff\n";
  const unsigned base = 0x80 + 0x10 * static_cast<unsigned>(port);
  for (unsigned b = 0; b < 8; ++b) {
    if (!(bits >> b & 1)) continue;
    const std::string address = std::to_string(base + b);
    script += "break bits w " + address + "\n";
    if (reads) script += "break bits r " + address + "\n";
  }
  for (int i = 0; i < most; ++i)
    script += "run\nexpression sim_ticks\nexpression port" + std::to_string(port) + "_odr\n";
  brivale::testing::write_file(dir.file("replay"), script);
  std::vector<PinEvent> events = parse_events(sim.command("exec \"" + dir.file("replay") + "\""));
  EXPECT_TRUE(sim.ok()) << sim.error();
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i].kind == PinEvent::End) {
      events.resize(i + 1);
      return events;
    }
  }
  ADD_FAILURE() << "the program did not reach its end within " << most << " stops";
  return events;
}

std::string faults_text(const PinDevice& d) {
  std::string s;
  for (const auto& f : d.faults()) s += f + "\n";
  return s;
}

// ---- DS18B20 on P3.7 ----

struct TimingCase {
  const char* name;
  std::string functions;  // added to the functions area
  std::string setup;      // main's first statements
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class SensorTimingOnTarget : public ::testing::TestWithParam<TimingCase> {};

TEST_P(SensorTimingOnTarget, SlotsOfTheBuiltRoutineFitTheSensorsWindows) {
  const TimingCase& c = GetParam();
  // the routine's own steps, straight from main: reset, skip ROM, convert, one status byte
  const auto events = replay(program("", c.functions, c.setup +
      "\nzelkor_ds18b20_reset();\nzelkor_ds18b20_write(0xCC);\nzelkor_ds18b20_write(0x44);\n"
      "zelkor_ds18b20_read();\n"), 3, 0x80, true, 120);

  Ds18b20 sensor(7, 20.0, {30, 120, 100});
  Cycle released = 0, fell = 0;
  int presence_looks = 0, read_slots = 0;
  for (const PinEvent& e : events) {
    if (e.kind == PinEvent::Write) {
      if (e.latch & 0x80) released = e.at;
      else fell = e.at;
      sensor.update(e.at, e.latch);
    } else if (e.kind == PinEvent::Read && sensor.resets() == 1 && presence_looks == 0) {
      // every sensor's presence pulse covers 60..75 us after the reset pulse ends
      ++presence_looks;
      EXPECT_GE(microseconds(e.at - released), 60.0);
      EXPECT_LE(microseconds(e.at - released), 75.0);
    } else if (e.kind == PinEvent::Read && sensor.conversions() == 1) {
      ++read_slots;
      EXPECT_LT(fell, released) << "the master samples before it released the line";
      EXPECT_LE(microseconds(e.at - fell), 15.0) << "read slot sampled after the data is valid";
    }
  }
  EXPECT_EQ(sensor.resets(), 1);
  EXPECT_EQ(sensor.conversions(), 1) << "the sensor did not decode skip ROM and convert";
  EXPECT_EQ(presence_looks, 1);
  EXPECT_EQ(read_slots, 8);
  EXPECT_TRUE(sensor.faults().empty()) << faults_text(sensor);
}

INSTANTIATE_TEST_SUITE_P(Programs, SensorTimingOnTarget, ::testing::Values(
    TimingCase{"Quiet", "", ""},
    // a timer interrupt of about 40 machine cycles every 56: it must not land inside a slot
    TimingCase{"BusyTimerInterrupt",
               "\nvoid busy_timer(void) interrupt 1\n{\nuchar k;\nfor(k=0;k<8;k++)\n{\n_nop_();\n}\n}\n",
               "\nTMOD=(TMOD&0xF0)|0x02;\nTH0=200;\nTL0=200;\nET0=1;\nEA=1;\nTR0=1;\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- ADC0832 on CS=P3.5, CLK=P3.4, DI/DO=P3.6 ----

TEST(AdcTimingOnTarget, ClockAndLinesOfTheBuiltRoutineSuitTheConverter) {
  const auto events = replay(program("", "", "\nP1=zelkor_get_ad_value(0);\nP1=zelkor_get_ad_value(1);\n"),
                             3, 0x70, false, 150);
  Adc0832 adc(5, 4, 6, 0x5A, 0xA5);
  for (const PinEvent& e : events)
    if (e.kind == PinEvent::Write) adc.update(e.at, e.latch);
  EXPECT_EQ(adc.conversions(), 2);
  EXPECT_TRUE(adc.faults().empty()) << faults_text(adc);
}

// ---- 24Cxx on SDA=P1.0, SCL=P1.1, nothing answering ----

TEST(EepromTimingOnTarget, BuiltRoutineKeepsTheBusTimingAndGivesUpCleanly) {
  const std::string iic_block =
      "\n\nenum  eepromtype {AT2401,AT2402,AT2404,AT2408,AT2416,AT2432,AT2464,AT24128,AT24256};"
      "/*器件的型号*/\n#define zelkor_iic_initialize 0xaa\nsbit SDA=P1^0;\nsbit SCL=P1^1;\n\nuchar buf[4];\n";
  const auto events = replay(program(iic_block, "",
      "\nRW24xx(buf,4,0x10,0xa0,AT2402);\n\nRW24xx(buf,4,0x10,0xa0|0x01,AT2402);\n"),
      1, 0x03, false, 2000);
  Eeprom24 bus(0, 1, 256, 0, /*answers=*/false);
  for (const PinEvent& e : events)
    if (e.kind == PinEvent::Write) bus.update(e.at, e.latch);
  EXPECT_EQ(bus.starts(), 40) << "20 tries for the write, 20 for the read";
  EXPECT_EQ(bus.clocks_without_start(), 0) << "bits clocked onto the bus without a START";
  EXPECT_TRUE(bus.faults().empty()) << faults_text(bus);
}

}  // namespace

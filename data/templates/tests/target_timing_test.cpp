// The sensor routine's time slots as the 8051 back end builds them, measured in s51: every
// change of the data pin is replayed into the sensor model, which holds them against the
// datasheet's windows. (The host tests count a cost model; this counts the real code.)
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

struct PinEvent {
  enum Kind { Write, Read, End } kind;
  Cycle at;
  std::uint8_t latch;
};

// Splits the answer of repeated "run / expression sim_ticks / expression port3_odr" into the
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

struct TimingCase {
  const char* name;
  std::string functions;  // added to the functions area
  std::string setup;      // main's first statements
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class SensorTimingOnTarget : public ::testing::TestWithParam<TimingCase> {};

TEST_P(SensorTimingOnTarget, SlotsOfTheBuiltRoutineFitTheSensorsWindows) {
  const TimingCase& c = GetParam();
  brivale::testing::TempFolder dir;
  const std::string hex = dir.file("t.hex");
  // the routine's own steps, straight from main: reset, skip ROM, convert, one status byte
  const std::string text = section("-1") + section("0") + c.functions + section("1") + c.setup +
      "\nzelkor_ds18b20_reset();\nzelkor_ds18b20_write(0xCC);\nzelkor_ds18b20_write(0x44);\n"
      "zelkor_ds18b20_read();\nwhile(1)\n{\n*((unsigned char xdata *)0xFFFF)=1;\n}\n\n}\n";
  const auto built = brivale::testing::build(text, hex);
  ASSERT_EQ(built.result, 0) << built.message;

  brivale::s51::Config config;
  config.hex_path = hex;
  brivale::s51::Simulator sim(config);
  ASSERT_TRUE(sim.ok()) << sim.error();
  // DQ is P3.7, bit address 0xB7. The replay needs no answers, so the runs go in one script
  // (read from a file, its output comes in order).
  std::string script = "break bits w 0xb7\nbreak bits r 0xb7\nbreak xram w 0xffff\n";
  for (int i = 0; i < 120; ++i) script += "run\nexpression sim_ticks\nexpression port3_odr\n";
  brivale::testing::write_file(dir.file("replay"), script);
  const std::vector<PinEvent> events = parse_events(sim.command("exec \"" + dir.file("replay") + "\""));
  ASSERT_TRUE(sim.ok()) << sim.error();

  Ds18b20 sensor(7, 20.0, {30, 120, 100});
  Cycle released = 0, fell = 0;
  int presence_looks = 0, read_slots = 0;
  bool ended = false;
  for (const PinEvent& e : events) {
    if (e.kind == PinEvent::End) {
      ended = true;
      break;
    }
    if (e.kind == PinEvent::Write) {
      const bool high = e.latch & 0x80;
      if (high) released = e.at;
      else fell = e.at;
      sensor.update(e.at, e.latch);
      continue;
    }
    if (sensor.resets() == 1 && presence_looks == 0 && fell < released) {
      // every sensor's presence pulse covers 60..75 us after the reset pulse ends
      ++presence_looks;
      EXPECT_GE(microseconds(e.at - released), 60.0);
      EXPECT_LE(microseconds(e.at - released), 75.0);
    } else if (sensor.conversions() == 1) {
      ++read_slots;
      EXPECT_LT(fell, released) << "the master samples before it released the line";
      EXPECT_LE(microseconds(e.at - fell), 15.0) << "read slot sampled after the data is valid";
    }
  }
  EXPECT_TRUE(ended) << "the replay did not reach the end of the program";
  EXPECT_EQ(sensor.resets(), 1);
  EXPECT_EQ(sensor.conversions(), 1) << "the sensor did not decode skip ROM and convert";
  EXPECT_EQ(presence_looks, 1);
  EXPECT_EQ(read_slots, 8);
  std::string faults;
  for (const auto& f : sensor.faults()) faults += f + "\n";
  EXPECT_TRUE(faults.empty()) << faults;
}

INSTANTIATE_TEST_SUITE_P(Programs, SensorTimingOnTarget, ::testing::Values(
    TimingCase{"Quiet", "", ""},
    // a timer interrupt of about 40 machine cycles every 56: it must not land inside a slot
    TimingCase{"BusyTimerInterrupt",
               "\nvoid busy_timer(void) interrupt 1\n{\nuchar k;\nfor(k=0;k<8;k++)\n{\n_nop_();\n}\n}\n",
               "\nTMOD=(TMOD&0xF0)|0x02;\nTH0=200;\nTL0=200;\nET0=1;\nEA=1;\nTR0=1;\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// The device routines of the shipped functions template (section "0"), compiled for the host
// from the shipped text, with their pins wired to models of the devices that follow the
// datasheets' timing diagrams, counted in machine cycles of the 12-clock 8052 at 11.0592 MHz.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host_8051.h"
#include "pin_device.h"

namespace {

using namespace brivale::devices;
using host8051::machine;

struct PinPlace {
  int port = -1;
  int bit = -1;
};

// The pins as the start-up template (section "-1") declares them with `sbit`.
std::map<std::string, PinPlace> template_pins() {
  std::ifstream f(std::string(BRIVALE_TEMPLATES_DIR) + "/section_-1.c", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string text = ss.str();
  std::map<std::string, PinPlace> pins;
  const std::regex sbit(R"(sbit\s+(\w+)\s*=\s*P([0-3])\s*\^\s*([0-7])\s*;)");
  for (std::sregex_iterator it(text.begin(), text.end(), sbit), end; it != end; ++it)
    pins[(*it)[1]] = {std::stoi((*it)[2]), std::stoi((*it)[3])};
  return pins;
}

const PinPlace& pin(const std::string& name) {
  static const std::map<std::string, PinPlace> pins = template_pins();
  static const PinPlace missing;
  auto it = pins.find(name);
  EXPECT_NE(it, pins.end()) << "the start-up template declares no pin " << name;
  return it == pins.end() ? missing : it->second;
}

// Wires the host pins where the template puts them and the device on `port`, at cycle 0.
void attach(PinDevice* device, int port) {
  machine().reset(device, port);
  const std::pair<host8051::Pin*, const char*> named[] = {
      {&zelkor_ad_cs, "zelkor_ad_cs"},
      {&zelkor_ad_clk, "zelkor_ad_clk"},
      {&zelkor_ad_dio, "zelkor_ad_dio"},
      {&zelkor_ds18b20_dq, "zelkor_ds18b20_dq"}};
  for (const auto& [p, name] : named) p->bind(pin(name).port, pin(name).bit);
  SDA.bind(1, 0);  // as an IIC block "sbit SDA=P1^0; sbit SCL=P1^1;" puts them
  SCL.bind(1, 1);
}

std::string faults_text(const PinDevice& d) {
  std::string s;
  for (const auto& f : d.faults()) s += f + "\n";
  return s;
}

// ---- ADC0832 ----

class AdcReading : public ::testing::TestWithParam<unsigned> {};

TEST_P(AdcReading, BothChannelsGiveTheConvertersValue) {
  const unsigned v = GetParam();
  const unsigned other = (v * 7 + 0x35) & 0xFF;  // something else on the other channel
  Adc0832 adc(pin("zelkor_ad_cs").bit, pin("zelkor_ad_clk").bit, pin("zelkor_ad_dio").bit,
              static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(other));
  attach(&adc, pin("zelkor_ad_cs").port);
  // what main's start does
  zelkor_ad_cs = 1;
  zelkor_ad_clk = 0;
  zelkor_ad_dio = 1;
  const unsigned ch0 = static_cast<std::uint8_t>(zelkor_get_ad_value(0));
  const unsigned ch1 = static_cast<std::uint8_t>(zelkor_get_ad_value(1));
  EXPECT_EQ(ch0, v) << "channel 0";
  EXPECT_EQ(ch1, other) << "channel 1";
  EXPECT_EQ(adc.conversions(), 2);
  EXPECT_TRUE(adc.faults().empty()) << faults_text(adc);
  EXPECT_TRUE(zelkor_ad_cs) << "chip select released";
}

INSTANTIATE_TEST_SUITE_P(Values, AdcReading, ::testing::Values(0x00u, 0x01u, 0x80u, 0xAAu, 0xFFu),
                         [](const auto& info) { return "x" + std::to_string(info.param); });

// ---- DS18B20 ----

struct SensorCase {
  const char* name;
  double celsius;      // what the sensor measures
  int whole_degrees;   // what the routine gives: the fraction dropped
  Ds18b20::Timing timing;
};

void PrintTo(const SensorCase& c, std::ostream* os) { *os << c.name; }

class SensorReading : public ::testing::TestWithParam<SensorCase> {};

TEST_P(SensorReading, GivesTheMeasuredTemperatureInWholeDegrees) {
  const SensorCase& c = GetParam();
  Ds18b20 sensor(pin("zelkor_ds18b20_dq").bit, c.celsius, c.timing);
  attach(&sensor, pin("zelkor_ds18b20_dq").port);
  EA = true;
  EXPECT_EQ(zelkor_get_temperature(), c.whole_degrees);
  EXPECT_TRUE(EA) << "interrupts are on again afterwards";
  EXPECT_EQ(sensor.conversions(), 1);
  EXPECT_EQ(sensor.resets(), 2);
  EXPECT_TRUE(sensor.faults().empty()) << faults_text(sensor);
  // it waited for the conversion rather than reading the power-up value
  EXPECT_GE(microseconds(machine().now()), c.timing.conversion_ms * 1000);
}

const Ds18b20::Timing kTypical{30, 120, 100};

INSTANTIATE_TEST_SUITE_P(Temperatures, SensorReading, ::testing::Values(
    SensorCase{"Positive", 25.0, 25, kTypical},
    SensorCase{"PositiveFraction", 25.9375, 25, kTypical},
    SensorCase{"Zero", 0.0, 0, kTypical},
    SensorCase{"HalfDegree", 0.5, 0, kTypical},
    SensorCase{"NegativeFraction", -10.125, -10, kTypical},
    SensorCase{"Negative", -25.0, -25, kTypical},
    SensorCase{"Lowest", -55.0, -55, kTypical},
    SensorCase{"Highest", 125.0, 125, kTypical},
    // the presence pulse at the ends of its ranges, and the longest conversion
    SensorCase{"EarlyShortPresence", 21.5, 21, {15, 60, 100}},
    SensorCase{"EarlyLongPresence", 21.5, 21, {15, 240, 100}},
    SensorCase{"LateShortPresence", 21.5, 21, {60, 60, 100}},
    SensorCase{"LateLongPresence", 21.5, 21, {60, 240, 100}},
    SensorCase{"LongestConversion", 36.6875, 36, {30, 120, 750}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SensorAbsent, GivesTheNoSensorValue) {
  attach(nullptr, -1);
  EXPECT_EQ(zelkor_get_temperature(), -1000);
}

// ---- 24Cxx on SDA=P1.0, SCL=P1.1 ----

const std::vector<unsigned> kData = {0x00, 0x01, 0x80, 0xAA, 0xFF, 0x5C};

struct EepromCase {
  eepromtype type;
  const char* name;
  unsigned size;
  unsigned address;
};

void PrintTo(const EepromCase& c, std::ostream* os) { *os << c.name; }

class EepromTransfer : public ::testing::TestWithParam<EepromCase> {};

TEST_P(EepromTransfer, WhatIsWrittenLandsAtItsAddressAndReadsBack) {
  const EepromCase& c = GetParam();
  Eeprom24 eeprom(0, 1, c.size, 0);
  for (size_t i = 0; i < c.size; ++i) eeprom.memory()[i] = static_cast<std::uint8_t>(i * 13 + 7);
  std::vector<std::uint8_t> expected = eeprom.memory();
  attach(&eeprom, 1);
  uchar wbuf[6], rbuf[6];
  for (size_t i = 0; i < kData.size(); ++i) {
    wbuf[i] = static_cast<int>(kData[i]);
    rbuf[i] = 0x33;
    expected[c.address + i] = static_cast<std::uint8_t>(kData[i]);
  }
  RW24xx(wbuf, 6, static_cast<int>(c.address), 0xa0, c.type);
  RW24xx(rbuf, 6, static_cast<int>(c.address), 0xa0 | 0x01, c.type);
  for (size_t i = 0; i < kData.size(); ++i)
    EXPECT_EQ(static_cast<unsigned>(static_cast<std::uint8_t>(rbuf[i])), kData[i]) << "byte " << i;
  EXPECT_TRUE(eeprom.memory() == expected) << "the device's memory holds other changes";
  EXPECT_EQ(eeprom.clocks_without_start(), 0);
  EXPECT_TRUE(eeprom.faults().empty()) << faults_text(eeprom);
}

INSTANTIATE_TEST_SUITE_P(Types, EepromTransfer, ::testing::Values(
    EepromCase{AT2402, "AT2402", 256, 0x10},
    EepromCase{AT2416, "AT2416", 2048, 0x5F0},    // high address bits in the device byte
    EepromCase{AT24256, "AT24256", 32768, 0x7FF0}), // two address bytes
    [](const auto& info) { return std::string(info.param.name); });

// Nothing answers on the bus: the write gives up after its tries with no byte clocked outside
// a START..STOP transfer, and the read leaves the array as it was.
TEST(EepromAbsent, WriteGivesUpCleanlyAndReadLeavesTheArray) {
  Eeprom24 bus(0, 1, 256, 0, /*answers=*/false);
  attach(&bus, 1);
  uchar wbuf[6], rbuf[6];
  for (int i = 0; i < 6; ++i) {
    wbuf[i] = i + 1;
    rbuf[i] = 0x33;
  }
  RW24xx(wbuf, 6, 0x10, 0xa0, AT2402);
  EXPECT_EQ(bus.clocks_without_start(), 0) << "bits clocked onto the bus without a START";
  EXPECT_EQ(bus.starts(), 20) << "one device byte per try, then the write gives up";
  RW24xx(rbuf, 6, 0x10, 0xa0 | 0x01, AT2402);
  EXPECT_EQ(bus.clocks_without_start(), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<std::uint8_t>(rbuf[i]), 0x33) << "byte " << i;
  EXPECT_TRUE(bus.faults().empty()) << faults_text(bus);
}

}  // namespace

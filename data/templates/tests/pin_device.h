// Devices on the port pins of the simulated 8052: models that follow their datasheets' timing
// diagrams, fed with the program's pin writes as it runs in s51.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brivale::devices {

// Machine cycles since reset of the 12-clock 8052 at 11.0592 MHz (1.085 us each).
using Cycle = std::uint64_t;
constexpr Cycle kNever = UINT64_MAX;
constexpr double kCyclesPerMicrosecond = 11.0592 / 12.0;

// The first whole machine cycle at or after `us` microseconds.
Cycle cycles(double us);
double microseconds(Cycle c);

class PinDevice {
 public:
  virtual ~PinDevice() = default;
  // The program's output latch of the port at `now`: called after every write of the program
  // to the port and at the cycle next_change() named. Returns the levels the device drives on
  // the port's pins (1 = released; the line is low when either side pulls it low).
  virtual std::uint8_t update(Cycle now, std::uint8_t latch) = 0;
  // When the device changes its own outputs without a new write, or kNever.
  virtual Cycle next_change() const { return kNever; }

  // What the device saw that its datasheet does not allow, one line each.
  const std::vector<std::string>& faults() const { return faults_; }

 protected:
  void fault(Cycle now, const std::string& what);
  static bool level(std::uint8_t byte, int bit) { return (byte >> bit) & 1; }

 private:
  std::vector<std::string> faults_;
};

// ADC0832 with DI and DO tied to one pin. CS low starts a cycle; DI is sampled on rising
// clock edges: the start bit (first 1), SGL/DIF, ODD/SIGN. DO leaves tri-state on the falling
// edge of clock 3 with a leading 0 (half a clock of multiplexer settling), then gives DB7..DB0
// on the falling edges of clocks 4..11 and DB1..DB7 (LSB first) on 12..18. CS high ends it.
class Adc0832 : public PinDevice {
 public:
  Adc0832(int cs, int clk, int dio, std::uint8_t ch0, std::uint8_t ch1);
  std::uint8_t update(Cycle now, std::uint8_t latch) override;
  int conversions() const { return conversions_; }

 private:
  enum class Phase { Idle, WaitStart, Mux, Settle, Output, Done };
  int cs_, clk_, dio_;
  std::uint8_t value_[2];
  std::uint8_t last_latch_ = 0xFF;
  Phase phase_ = Phase::Idle;
  int mux_bits_ = 0;
  bool sgl_ = false;
  std::uint8_t result_ = 0;
  int out_index_ = 0;
  bool do_active_ = false;
  bool do_level_ = true;
  Cycle last_rise_ = 0;
  int conversions_ = 0;
};

// 24Cxx serial EEPROM (5 V part: 400 kHz bus timing, 5 ms write cycle). Parts up to 2 KB take
// one address byte and the high address bits in the device byte; larger parts two address
// bytes. `answers` false: nothing on the bus answers, the model only watches it.
class Eeprom24 : public PinDevice {
 public:
  Eeprom24(int sda, int scl, unsigned size, std::uint8_t address_pins, bool answers = true);
  std::uint8_t update(Cycle now, std::uint8_t latch) override;

  std::vector<std::uint8_t>& memory() { return memory_; }
  // Clock pulses outside any START..STOP transfer, and STARTs seen.
  int clocks_without_start() const { return clocks_without_start_; }
  int starts() const { return starts_; }

 private:
  enum class Phase { Idle, Device, AddressHigh, AddressLow, WriteData, Read, Ignore };
  bool addressed(std::uint8_t device_byte) const;
  void start(Cycle now);
  void stop(Cycle now);
  void rising(Cycle now, bool sda);
  void falling(Cycle now);
  void byte_received(Cycle now);

  int sda_, scl_;
  std::vector<std::uint8_t> memory_;
  unsigned page_bits_;       // high address bits carried in the device byte
  int address_bytes_;
  std::uint8_t pins_;
  bool answers_;

  bool last_sda_ = true, last_scl_ = true;
  Cycle scl_rise_ = 0, scl_fall_ = 0, start_at_ = 0, stop_at_ = 0;
  bool in_transfer_ = false;
  Phase phase_ = Phase::Idle;
  Phase after_ack_ = Phase::Ignore;
  int bit_ = 0;              // clock pulses of the current byte (9 with the acknowledge)
  std::uint8_t shift_ = 0;
  bool drive_low_ = false;
  bool master_acked_ = false;
  unsigned high_bits_ = 0;
  unsigned pointer_ = 0;
  unsigned write_base_ = 0;
  std::vector<std::uint8_t> pending_;
  Cycle busy_until_ = 0;
  int clocks_without_start_ = 0;
  int starts_ = 0;
};

// DS18B20 on one wire with its own supply, 12-bit resolution, on the reset/presence, write and
// read slot timing of its datasheet. The presence pulse's delay and length and the conversion
// time are chosen by the test within the datasheet's ranges.
class Ds18b20 : public PinDevice {
 public:
  struct Timing {
    double presence_wait_us = 30;   // tPDHIGH 15..60
    double presence_low_us = 120;   // tPDLOW 60..240
    double conversion_ms = 100;     // tCONV up to 750
  };
  Ds18b20(int dq, double celsius, Timing timing);
  std::uint8_t update(Cycle now, std::uint8_t latch) override;
  Cycle next_change() const override;
  int conversions() const { return conversions_; }
  int resets() const { return resets_; }

 private:
  enum class Mode { Idle, RomCommand, FunctionCommand, ConvertStatus, Scratchpad };
  void reset(Cycle now);
  void master_fell(Cycle now);
  void master_rose(Cycle now);
  void written(Cycle now, bool bit);
  bool next_read_bit();
  void refresh(Cycle now);

  int dq_;
  std::int16_t measured_;
  Timing timing_;
  std::uint16_t temperature_ = 0x0550;  // power-up value, +85 C
  bool last_latch_ = true;
  Cycle fell_at_ = 0, rose_at_ = 0;
  bool slot_open_ = false;
  Mode mode_ = Mode::Idle;
  int bits_ = 0;
  std::uint8_t shift_ = 0;
  std::vector<std::uint8_t> out_;
  size_t out_bit_ = 0;
  Cycle presence_from_ = kNever, presence_to_ = kNever;
  bool reset_recovering_ = false;
  Cycle zero_until_ = 0;          // end of a 0 the device is sending in a read slot
  Cycle now_ = 0;
  bool converting_ = false;
  Cycle converted_at_ = kNever;
  int conversions_ = 0;
  int resets_ = 0;
};

}  // namespace brivale::devices

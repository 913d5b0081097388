// What the shipped routine text needs to compile on the host: the 8051's types (int is 16 bits),
// its pins as objects wired to a device model, and a machine-cycle clock. The cost model counts
// what sets the routines' timing: 1 cycle per pin access (SETB/CLR/MOV C,bit), per _nop_(), per
// byte increment or compound assignment, and 2 per decrement-and-test (DJNZ) of the wait loops.
// Calls, returns and loop tests are not counted, so host times run a little short of the
// target's; the target's own timing is measured in s51.
#pragma once

#include <cstdint>

#include "pin_device.h"

namespace host8051 {

using brivale::devices::Cycle;
using brivale::devices::PinDevice;

// The master's clock and ports, and the device on one of them.
class Machine {
 public:
  void reset(PinDevice* device, int port);
  void tick(Cycle n);
  void write(int port, int bit, bool level);
  bool read(int port, int bit);
  Cycle now() const { return now_; }
  std::uint8_t latch(int port) const { return latch_[port]; }

 private:
  void catch_up();
  Cycle now_ = 0;
  std::uint8_t latch_[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  PinDevice* device_ = nullptr;
  int port_ = -1;
  std::uint8_t drive_ = 0xFF;
};

Machine& machine();

// An `sbit`: a port pin.
class Pin {
 public:
  void bind(int port, int bit) {
    port_ = port;
    bit_ = bit;
  }
  Pin& operator=(int level) {
    machine().write(port_, bit_, level != 0);
    return *this;
  }
  operator bool() const { return machine().read(port_, bit_); }

 private:
  int port_ = 0, bit_ = 0;
};

// An 8051 integer whose operations cost machine cycles.
template <class T>
class Counted {
 public:
  Counted(int v = 0) : v_(static_cast<T>(v)) {}
  operator T() const { return v_; }
  Counted& operator=(int v) {
    v_ = static_cast<T>(v);
    return *this;
  }
  Counted& operator--() { return step(-1, 2); }
  Counted& operator++() { return step(1, 1); }
  T operator--(int) { T old = v_; step(-1, 1); return old; }
  T operator++(int) { T old = v_; step(1, 1); return old; }
  Counted& operator<<=(int n) { return set(v_ << n); }
  Counted& operator>>=(int n) { return set(v_ >> n); }
  Counted& operator|=(int n) { return set(v_ | n); }
  Counted& operator&=(int n) { return set(v_ & n); }

 private:
  Counted& step(int d, Cycle cost) {
    machine().tick(cost);
    v_ = static_cast<T>(v_ + d);
    return *this;
  }
  Counted& set(int v) {
    machine().tick(1);
    v_ = static_cast<T>(v);
    return *this;
  }
  T v_;
};

}  // namespace host8051

using uchar = host8051::Counted<std::uint8_t>;
// a macro: the C library already names a type uint
#define uint host8051::Counted<std::uint16_t>
using bit = bool;

inline void _nop_() { host8051::machine().tick(1); }

// the pins the start-up template declares, and those of the IIC block
extern host8051::Pin zelkor_ad_cs, zelkor_ad_clk, zelkor_ad_dio, zelkor_ds18b20_dq, SDA, SCL;
extern bool RI, TI, EA, zelkor_serial_ti;
extern std::uint8_t SBUF;
extern std::uint8_t zelkor_serial_buffer[10];
extern std::uint8_t zelkor_serial_receive_bytes;

// the IIC block's declarations
enum eepromtype { AT2401, AT2402, AT2404, AT2408, AT2416, AT2432, AT2464, AT24128, AT24256 };
#define zelkor_iic_initialize 0xaa

// The routines (the host copy of the text is compiled with `int` as the 8051's 16 bits).
void zelkor_delay_1ms(uint ms);
uchar zelkor_get_ad_value(uchar channel);
std::int16_t zelkor_get_temperature(void);
void RW24xx(uchar* arr, uchar n, uint addr, uchar dev, enum eepromtype type);

#include "host_8051.h"

namespace host8051 {

Machine& machine() {
  static Machine m;
  return m;
}

void Machine::reset(PinDevice* device, int port) {
  *this = Machine();
  device_ = device;
  port_ = port;
}

void Machine::tick(Cycle n) { now_ += n; }

// Lets the device change its own outputs at the cycles it asked for, up to now.
void Machine::catch_up() {
  if (!device_) return;
  for (Cycle at = device_->next_change(); at <= now_; at = device_->next_change())
    drive_ = device_->update(at, latch_[port_]);
}

void Machine::write(int port, int bit, bool level) {
  tick(1);
  catch_up();
  const std::uint8_t mask = static_cast<std::uint8_t>(1u << bit);
  latch_[port] = level ? (latch_[port] | mask) : (latch_[port] & ~mask);
  if (device_ && port == port_) drive_ = device_->update(now_, latch_[port]);
}

bool Machine::read(int port, int bit) {
  tick(1);
  catch_up();
  const std::uint8_t drive = port == port_ ? drive_ : 0xFF;
  return (latch_[port] & drive) >> bit & 1;
}

}  // namespace host8051

host8051::Pin zelkor_ad_cs, zelkor_ad_clk, zelkor_ad_dio, zelkor_ds18b20_dq, SDA, SCL;
bool RI = false, TI = false, EA = false, zelkor_serial_ti = false;
std::uint8_t SBUF = 0;
std::uint8_t zelkor_serial_buffer[10];
std::uint8_t zelkor_serial_receive_bytes = 0;

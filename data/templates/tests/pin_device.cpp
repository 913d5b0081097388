#include "pin_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brivale::devices {

Cycle cycles(double us) { return static_cast<Cycle>(std::ceil(us * kCyclesPerMicrosecond - 1e-9)); }

double microseconds(Cycle c) { return static_cast<double>(c) / kCyclesPerMicrosecond; }

void PinDevice::fault(Cycle now, const std::string& what) {
  char at[48];
  std::snprintf(at, sizeof at, "at %.1f us: ", microseconds(now));
  faults_.push_back(at + what);
}

namespace {

std::string us_text(Cycle c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f us", microseconds(c));
  return buf;
}

std::string hex_text(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

}  // namespace

// ---- ADC0832 ----

Adc0832::Adc0832(int cs, int clk, int dio, std::uint8_t ch0, std::uint8_t ch1)
    : cs_(cs), clk_(clk), dio_(dio), value_{ch0, ch1} {}

std::uint8_t Adc0832::update(Cycle now, std::uint8_t latch) {
  const bool cs = level(latch, cs_), was_cs = level(last_latch_, cs_);
  const bool clk = level(latch, clk_), was_clk = level(last_latch_, clk_);
  last_latch_ = latch;
  if (cs) {
    phase_ = Phase::Idle;
    do_active_ = false;
  } else {
    if (was_cs) {
      phase_ = Phase::WaitStart;
      mux_bits_ = 0;
    }
    const bool line = level(latch, dio_) && (!do_active_ || do_level_);
    const bool converting = phase_ == Phase::Settle || phase_ == Phase::Output;
    if (clk && !was_clk) {
      // below 10 kHz the held sample leaks away during the conversion
      if (converting && now - last_rise_ > cycles(100))
        fault(now, "clock period " + us_text(now - last_rise_) + " during the conversion (10 kHz at least)");
      last_rise_ = now;
      if (phase_ == Phase::WaitStart && line) {
        phase_ = Phase::Mux;
        mux_bits_ = 0;
      } else if (phase_ == Phase::Mux) {
        if (mux_bits_++ == 0) {
          sgl_ = line;
        } else {
          if (!sgl_) fault(now, "differential input chosen");
          result_ = sgl_ ? value_[line ? 1 : 0] : 0;
          phase_ = Phase::Settle;
        }
      }
    } else if (!clk && was_clk) {
      if (phase_ == Phase::Settle) {
        do_active_ = true;
        do_level_ = false;  // the leading zero of the settling half clock
        out_index_ = 0;
        phase_ = Phase::Output;
        ++conversions_;
      } else if (phase_ == Phase::Output) {
        const int k = out_index_++;
        if (k < 8) {
          do_level_ = (result_ >> (7 - k)) & 1;         // DB7..DB0
        } else if (k < 15) {
          do_level_ = (result_ >> (k - 7)) & 1;         // DB1..DB7
        } else {
          do_active_ = false;
          phase_ = Phase::Done;
        }
      }
    }
  }
  if (do_active_ && do_level_ && !level(latch, dio_))
    fault(now, "the program drives DI/DO low while DO drives it high");
  return do_active_ && !do_level_ ? static_cast<std::uint8_t>(~(1u << dio_)) : 0xFF;
}

// ---- 24Cxx ----

namespace {
// 400 kHz bus timing of the 5 V parts, in microseconds
constexpr double kLowUs = 1.3, kHighUs = 0.6, kBufUs = 1.3, kSetupUs = 0.6;
constexpr double kWriteCycleUs = 5000;
}  // namespace

Eeprom24::Eeprom24(int sda, int scl, unsigned size, std::uint8_t address_pins, bool answers)
    : sda_(sda), scl_(scl), memory_(size, 0xFF), pins_(address_pins),
      answers_(answers) {
  address_bytes_ = size > 2048 ? 2 : 1;
  page_bits_ = 0;
  for (unsigned s = size; size <= 2048 && s > 256; s >>= 1) ++page_bits_;
}

bool Eeprom24::addressed(std::uint8_t device_byte) const {
  const unsigned mask = ~((1u << page_bits_) - 1) & 7;
  return answers_ && (device_byte & 0xF0) == 0xA0 && ((device_byte >> 1) & mask) == (pins_ & mask);
}

std::uint8_t Eeprom24::update(Cycle now, std::uint8_t latch) {
  const bool scl = level(latch, scl_);
  bool sda = level(latch, sda_) && !drive_low_;
  if (scl != last_scl_ && sda != last_sda_) fault(now, "SDA and SCL changed at once");
  if (scl == last_scl_ && sda != last_sda_ && scl) {
    last_sda_ = sda;
    if (!sda) start(now);
    else stop(now);
  } else if (scl != last_scl_) {
    last_scl_ = scl;
    if (scl) rising(now, sda);
    else falling(now);
  }
  last_scl_ = scl;
  last_sda_ = level(latch, sda_) && !drive_low_;
  return drive_low_ ? static_cast<std::uint8_t>(~(1u << sda_)) : 0xFF;
}

void Eeprom24::start(Cycle now) {
  ++starts_;
  if (!in_transfer_ && stop_at_ != 0 && now - stop_at_ < cycles(kBufUs))
    fault(now, "bus free time " + us_text(now - stop_at_) + " before START");
  if (now - scl_rise_ < cycles(kSetupUs)) fault(now, "SCL high only " + us_text(now - scl_rise_) + " before START");
  in_transfer_ = true;
  phase_ = Phase::Device;
  bit_ = 0;
  shift_ = 0;
  pending_.clear();  // a write is made only by its STOP
  start_at_ = now;
}

void Eeprom24::stop(Cycle now) {
  if (now - scl_rise_ < cycles(kSetupUs)) fault(now, "SCL high only " + us_text(now - scl_rise_) + " before STOP");
  if (in_transfer_ && phase_ == Phase::WriteData && !pending_.empty()) {
    const unsigned page = memory_.size() <= 256 ? 8 : memory_.size() <= 2048 ? 16 : memory_.size() <= 8192 ? 32 : 64;
    for (size_t i = 0; i < pending_.size(); ++i) {
      const unsigned in_page = (write_base_ + static_cast<unsigned>(i)) % page;
      memory_[(write_base_ - write_base_ % page + in_page) % memory_.size()] = pending_[i];
    }
    busy_until_ = now + cycles(kWriteCycleUs);
  }
  pending_.clear();
  in_transfer_ = false;
  phase_ = Phase::Idle;
  drive_low_ = false;
  stop_at_ = now;
}

void Eeprom24::rising(Cycle now, bool sda) {
  if (now - scl_fall_ < cycles(kLowUs) && scl_fall_ != 0)
    fault(now, "SCL low only " + us_text(now - scl_fall_));
  scl_rise_ = now;
  if (!in_transfer_) {
    ++clocks_without_start_;
    return;
  }
  if (phase_ == Phase::Ignore) return;
  ++bit_;
  if (bit_ <= 8) {
    if (phase_ != Phase::Read) shift_ = static_cast<std::uint8_t>(shift_ << 1 | (sda ? 1 : 0));
  } else if (phase_ == Phase::Read) {
    master_acked_ = !sda;
  }
}

void Eeprom24::falling(Cycle now) {
  if (now - scl_rise_ < cycles(kHighUs)) fault(now, "SCL high only " + us_text(now - scl_rise_));
  if (in_transfer_ && phase_ == Phase::Device && bit_ == 0 && now - start_at_ < cycles(kSetupUs))
    fault(now, "START held only " + us_text(now - start_at_));
  scl_fall_ = now;
  if (!in_transfer_ || phase_ == Phase::Ignore) return;
  auto send_bit = [this] { drive_low_ = !((memory_[pointer_] >> (8 - 1 - bit_)) & 1); };
  if (phase_ == Phase::Read) {
    if (bit_ >= 1 && bit_ <= 7) {
      send_bit();
    } else if (bit_ == 8) {
      drive_low_ = false;  // the master's acknowledge
    } else if (bit_ == 9) {
      bit_ = 0;
      if (master_acked_) {
        pointer_ = (pointer_ + 1) % memory_.size();
        send_bit();
      } else {
        phase_ = Phase::Ignore;
        drive_low_ = false;
      }
    }
    return;
  }
  if (bit_ == 8) {
    byte_received(now);
  } else if (bit_ == 9) {
    drive_low_ = false;
    bit_ = 0;
    shift_ = 0;
    phase_ = after_ack_;
    if (phase_ == Phase::Read) send_bit();
  }
}

void Eeprom24::byte_received(Cycle now) {
  bool ack = true;
  switch (phase_) {
    case Phase::Device:
      ack = addressed(shift_) && now >= busy_until_;
      if (!ack) {
        after_ack_ = Phase::Ignore;
      } else if (shift_ & 1) {
        after_ack_ = Phase::Read;
      } else {
        high_bits_ = (shift_ >> 1) & ((1u << page_bits_) - 1);
        after_ack_ = address_bytes_ == 2 ? Phase::AddressHigh : Phase::AddressLow;
      }
      break;
    case Phase::AddressHigh:
      high_bits_ = shift_;
      after_ack_ = Phase::AddressLow;
      break;
    case Phase::AddressLow:
      pointer_ = (high_bits_ << 8 | shift_) % memory_.size();
      write_base_ = pointer_;
      after_ack_ = Phase::WriteData;
      break;
    case Phase::WriteData:
      pending_.push_back(shift_);
      after_ack_ = Phase::WriteData;
      break;
    default:
      ack = false;
      after_ack_ = Phase::Ignore;
  }
  drive_low_ = ack;
}

// ---- DS18B20 ----

namespace {
constexpr double kResetLowUs = 480, kResetHighUs = 480, kSlotUs = 60, kRecoveryUs = 1;
constexpr double kSampleFromUs = 15, kSampleToUs = 60, kLow0MaxUs = 120, kReadValidUs = 15;

std::uint8_t crc8(const std::uint8_t* data, size_t n) {
  std::uint8_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    std::uint8_t b = data[i];
    for (int k = 0; k < 8; ++k, b >>= 1) {
      const bool mix = (crc ^ b) & 1;
      crc >>= 1;
      if (mix) crc ^= 0x8C;
    }
  }
  return crc;
}
}  // namespace

Ds18b20::Ds18b20(int dq, double celsius, Timing timing)
    : dq_(dq), measured_(static_cast<std::int16_t>(std::lround(celsius * 16))), timing_(timing) {}

std::uint8_t Ds18b20::update(Cycle now, std::uint8_t latch) {
  now_ = now;
  refresh(now);
  const bool master = level(latch, dq_);
  if (master != last_latch_) {
    last_latch_ = master;
    if (master) master_rose(now);
    else master_fell(now);
  }
  const bool low = (now >= presence_from_ && now < presence_to_) || now < zero_until_;
  return low ? static_cast<std::uint8_t>(~(1u << dq_)) : 0xFF;
}

Cycle Ds18b20::next_change() const {
  Cycle next = kNever;
  for (Cycle c : {presence_from_, presence_to_, zero_until_})
    if (c > now_) next = std::min(next, c);
  return next;
}

void Ds18b20::refresh(Cycle now) {
  if (converting_ && now >= converted_at_) {
    converting_ = false;
    temperature_ = static_cast<std::uint16_t>(measured_);
  }
}

void Ds18b20::reset(Cycle now) {
  ++resets_;
  mode_ = Mode::RomCommand;
  bits_ = 0;
  shift_ = 0;
  zero_until_ = 0;
  slot_open_ = false;
  presence_from_ = now + cycles(timing_.presence_wait_us);
  presence_to_ = presence_from_ + cycles(timing_.presence_low_us);
  reset_recovering_ = true;
}

void Ds18b20::master_fell(Cycle now) {
  if (reset_recovering_ && now - rose_at_ < cycles(kResetHighUs))
    fault(now, "the next slot starts " + us_text(now - rose_at_) + " after the reset pulse (480 us at least)");
  reset_recovering_ = false;
  if (slot_open_ && now - fell_at_ < cycles(kSlotUs))
    fault(now, "time slot of " + us_text(now - fell_at_) + " (60 us at least)");
  if (now - rose_at_ < cycles(kRecoveryUs)) fault(now, "no recovery time between slots");
  fell_at_ = now;
  slot_open_ = true;
  if (mode_ == Mode::ConvertStatus || mode_ == Mode::Scratchpad) {
    if (!next_read_bit()) zero_until_ = now + cycles(kReadValidUs);
  }
}

void Ds18b20::master_rose(Cycle now) {
  const Cycle low = now - fell_at_;
  rose_at_ = now;
  if (low >= cycles(kResetLowUs)) {
    reset(now);
    return;
  }
  if (mode_ != Mode::RomCommand && mode_ != Mode::FunctionCommand) return;
  if (low < cycles(kSampleFromUs)) {
    written(now, true);
  } else if (low < cycles(kSampleToUs)) {
    fault(now, "write slot released after " + us_text(low) + ", inside the 15..60 us sampling window");
    written(now, true);
  } else {
    if (low > cycles(kLow0MaxUs)) fault(now, "write 0 held low " + us_text(low) + " (120 us at most)");
    written(now, false);
  }
}

void Ds18b20::written(Cycle now, bool bit) {
  if (bit) shift_ |= static_cast<std::uint8_t>(1u << bits_);
  if (++bits_ < 8) return;
  const std::uint8_t command = shift_;
  bits_ = 0;
  shift_ = 0;
  if (mode_ == Mode::RomCommand) {
    if (command == 0xCC) {
      mode_ = Mode::FunctionCommand;
    } else {
      fault(now, "ROM command " + hex_text(command) + " is not modelled");
      mode_ = Mode::Idle;
    }
    return;
  }
  if (command == 0x44) {
    ++conversions_;
    converting_ = true;
    converted_at_ = now + cycles(timing_.conversion_ms * 1000);
    mode_ = Mode::ConvertStatus;
  } else if (command == 0xBE) {
    out_ = {static_cast<std::uint8_t>(temperature_), static_cast<std::uint8_t>(temperature_ >> 8),
            0x4B, 0x46, 0x7F, 0xFF, 0x0C, 0x10};
    out_.push_back(crc8(out_.data(), out_.size()));
    out_bit_ = 0;
    mode_ = Mode::Scratchpad;
  } else {
    fault(now, "function command " + hex_text(command) + " is not modelled");
    mode_ = Mode::Idle;
  }
}

bool Ds18b20::next_read_bit() {
  if (mode_ == Mode::ConvertStatus) return !converting_;
  if (out_bit_ >= out_.size() * 8) return true;
  const bool bit = (out_[out_bit_ / 8] >> (out_bit_ % 8)) & 1;
  ++out_bit_;
  return bit;
}

}  // namespace brivale::devices

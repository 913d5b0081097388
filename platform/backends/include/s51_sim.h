// Runs a HEX image in the s51 simulator (sdcc-ucsim) as a 12-clock 8052 and reads what the
// program did: bytes it sent on the UART, port values, simulated time. For end-to-end tests of
// generated programs.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "child_process.h"

namespace brivale::s51 {

struct Config {
  std::string hex_path;  // GBK, as every path in the system
  std::string serial_input;        // bytes the UART receives, in order, as the program reads them
  double xtal_hz = 11059200.0;
  std::string cpu = "8052";
  std::string simulator = "s51";   // looked up in PATH unless a path
  long long host_limit_ms = 60000;  // real time one command may take
};

enum class Stop { Time, Breakpoint, Failed };

class Simulator {
 public:
  explicit Simulator(Config config);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // False when s51 could not start or the HEX did not load; `error()` says why.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Runs the program for `seconds` more of simulated time (ending on the first instruction
  // boundary at or after it). Stops early at a breakpoint.
  Stop run_for(double seconds);
  // Stops when the program writes to this external-RAM address, e.g. a marker statement
  // `*((unsigned char xdata *)0xFFFF)=1;`.
  void break_on_xram_write(unsigned address);
  void clear_breakpoints();

  // Levels that the outside world drives on a port's pins (1 = released/high).
  void set_pins(int port, std::uint8_t value);
  // The port's output latch, as the program last wrote it (P0..P3).
  std::uint8_t port(int port);
  // What the program reads on the port's pins: latch and outside levels together.
  std::uint8_t pins(int port);
  std::uint8_t iram(unsigned address);

  double seconds();           // simulated time since reset
  unsigned long long ticks(); // oscillator clocks since reset
  std::string uart_output();  // every byte the program has sent so far

  // One raw simulator command and its answer (for what the calls above do not cover).
  std::string command(const std::string& line);

 private:
  long long value(const std::string& expression);

  Config config_;
  std::string error_;
  std::string dir_;  // private folder for the serial files
  std::unique_ptr<proc::ChildProcess> sim_;
  long sentinel_ = 900000000;
  int runs_ = 0;
};

struct RunResult {
  bool ok = false;
  std::string error;
  std::string uart;                    // bytes sent by the program
  std::array<std::uint8_t, 4> ports{};  // P0..P3 latches at the end
  double seconds = 0;                  // simulated time at the end
};

// Loads `hex_path`, feeds `serial_input` to the UART and runs for `seconds` of simulated time.
RunResult run_hex(const std::string& hex_path, double seconds, const std::string& serial_input = {});

}  // namespace brivale::s51

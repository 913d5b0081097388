#include "s51_sim.h"

#include "fs_name.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace brivale::s51 {
namespace {

std::string read_all(const std::string& path) {
  std::ifstream f(fsname::path(path), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string hex_text(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

}  // namespace

Simulator::Simulator(Config config) : config_(std::move(config)) {
  if (!fsname::is_file(config_.hex_path)) {
    error_ = "no HEX file at " + config_.hex_path;
    return;
  }
  if (config_.hex_path.find('"') != std::string::npos) {
    error_ = "HEX path must not contain a quote";
    return;
  }
  std::string base = fsname::getenv("TMPDIR").value_or("");
  std::string tmpl = (base.empty() ? std::string("/tmp") : base) + "/brivale-s51-XXXXXX";
  if (fsname::mkdtemp(tmpl) != 0) {
    error_ = "cannot make a temporary folder";
    return;
  }
  dir_ = tmpl;
  std::ofstream(fsname::path(dir_ + "/in"), std::ios::binary) << config_.serial_input;
  std::ofstream(fsname::path(dir_ + "/out"), std::ios::binary).flush();

  char xtal[32];
  std::snprintf(xtal, sizeof xtal, "%.0f", config_.xtal_hz);
  sim_ = std::make_unique<proc::ChildProcess>();
  std::string program = proc::find_program(config_.simulator);
  if (program.empty()) {
    error_ = "s51 is not installed";
    return;
  }
  if (!sim_->start({program, "-t", config_.cpu, "-X", xtal, "-b", "-S",
                    "in=" + dir_ + "/in,out=" + dir_ + "/out"},
                   dir_)) {
    error_ = "cannot start s51: " + sim_->error();
    return;
  }
  // Without checking its input often, the simulated UART never sees the serial bytes.
  command("set memory uart_0_cfg 1 1");
  command("file \"" + fsname::to_fs(config_.hex_path).value_or("") + "\"");
}

Simulator::~Simulator() {
  if (sim_) sim_->finish(2000);
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(fsname::path(dir_), ec);
}

std::string Simulator::command(const std::string& line) {
  if (!sim_ || !sim_->running()) {
    if (error_.empty()) error_ = "s51 is not running";
    return {};
  }
  const std::string mark = std::to_string(++sentinel_);
  if (!sim_->write(line + "\nexpression " + mark + "\n")) {
    error_ = "s51 stopped taking commands";
    return {};
  }
  std::string answer;
  const auto deadline = std::time(nullptr) + (config_.host_limit_ms + 999) / 1000;
  const std::string end = "\n" + mark + "\n";
  while (true) {
    size_t at = ("\n" + answer).find(end);
    if (at != std::string::npos) {
      answer.erase(at);
      break;
    }
    if (std::time(nullptr) > deadline) {
      error_ = "s51 did not answer within the time limit: " + line;
      sim_->kill_now();
      return answer;
    }
    if (!sim_->read_some(answer, 50)) {
      error_ = "s51 ended: " + answer;
      sim_->kill_now();
      return answer;
    }
  }
  // drop the echoed commands
  std::stringstream in(answer);
  std::string out, l;
  while (std::getline(in, l))
    if (l != line && l != "expression " + mark) out += l + "\n";
  return out;
}

long long Simulator::value(const std::string& expression) {
  std::string answer = command("expression " + expression);
  std::stringstream in(answer);
  std::string l, last;
  while (std::getline(in, l))
    if (!l.empty()) last = l;
  return std::strtoll(last.c_str(), nullptr, 0);
}

unsigned long long Simulator::ticks() { return static_cast<unsigned long long>(value("sim_ticks")); }

double Simulator::seconds() { return static_cast<double>(ticks()) / config_.xtal_hz; }

Stop Simulator::run_for(double seconds) {
  if (!ok()) return Stop::Failed;
  // s51 cannot stop after a simulated time by itself, but it can replay a value-change file and
  // break at each event: one event at the wanted time stops the run there.
  const long long target_ns = std::llround(seconds * 1e9);
  const unsigned long long target_ticks =
      static_cast<unsigned long long>(std::llround(seconds * config_.xtal_hz));
  if (target_ticks == 0) return Stop::Time;
  const std::string vcd = dir_ + "/stop" + std::to_string(++runs_) + ".vcd";
  std::ofstream(fsname::path(vcd)) << "$timescale 1ns $end\n$scope module ucsim_vcd_0 $end\n"
                        "$var wire 8 ! brivale_stop $end\n$upscope $end\n$enddefinitions $end\n"
                     << "#" << target_ns << "\nb" << (runs_ % 2 ? "1" : "10") << " !\n";
  std::string setup;
  if (runs_ == 1) setup = "var brivale_stop\n";
  else setup = "set hw vcd[0] stop\n";
  setup += "set hw vcd[0] input \"" + fsname::to_fs(vcd).value_or("") + "\"\n";
  if (runs_ == 1) setup += "set hw vcd[0] break\n";
  std::string answer = command(setup + "set hw vcd[0] start\nrun");
  if (!ok()) return Stop::Failed;
  const std::string mark = "Simulated ";
  size_t at = answer.rfind(mark);
  if (at == std::string::npos) {
    error_ = "s51 did not run: " + answer;
    return Stop::Failed;
  }
  unsigned long long ran = std::strtoull(answer.c_str() + at + mark.size(), nullptr, 10);
  return ran >= target_ticks ? Stop::Time : Stop::Breakpoint;
}

void Simulator::break_on_xram_write(unsigned address) {
  command("break xram w " + hex_text(address));
}

void Simulator::clear_breakpoints() { command("delete"); }

void Simulator::set_pins(int port, std::uint8_t value) {
  command("expression pin" + std::to_string(port) + "=" + std::to_string(value));
}

std::uint8_t Simulator::port(int port) {
  return static_cast<std::uint8_t>(value("port" + std::to_string(port) + "_odr"));
}

std::uint8_t Simulator::pins(int port) {
  return static_cast<std::uint8_t>(value("port" + std::to_string(port) + "_value"));
}

std::uint8_t Simulator::iram(unsigned address) {
  return static_cast<std::uint8_t>(value("iram[" + hex_text(address) + "]"));
}

std::string Simulator::uart_output() { return dir_.empty() ? std::string() : read_all(dir_ + "/out"); }

RunResult run_hex(const std::string& hex_path, double seconds, const std::string& serial_input) {
  Config config;
  config.hex_path = hex_path;
  config.serial_input = serial_input;
  Simulator sim(config);
  RunResult r;
  if (sim.ok()) sim.run_for(seconds);
  if (sim.ok()) {
    for (int p = 0; p < 4; ++p) r.ports[static_cast<size_t>(p)] = sim.port(p);
    r.seconds = sim.seconds();
    r.uart = sim.uart_output();
  }
  r.ok = sim.ok();
  r.error = sim.error();
  return r;
}

}  // namespace brivale::s51

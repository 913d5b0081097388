#include "blocks/block_builders.h"

namespace blocks {

BlockBuild build_init_external_interrupt(int number, int trigger, int state, std::string_view comment) {
  std::string fragment = "\nEA=1;\n";
  if (number == 1 || number == 2) {
    const std::string n = number == 1 ? "0" : "1";
    fragment += trigger == 1 ? "\nIT" + n + "=1;\n" : trigger == 2 ? "\nIT" + n + "=0;\n" : "";
    fragment += state == 1 ? "\nEX" + n + "=1;\n" : state == 2 ? "\nEX" + n + "=0;\n" : "";
  }
  const std::string n = std::to_string(number), t = std::to_string(trigger), s = std::to_string(state);
  return first_refusal_or({check_inputs({}, comment)}, parameter_items({fragment, n, t, s}, comment));
}

BlockBuild build_external_interrupt_start(int number, std::string_view routine, std::string_view comment) {
  std::string_view head = number == 1   ? "void Exirq0(void) interrupt 0\n{\n"
                          : number == 2 ? "void Exirq1(void) interrupt 2\n{\n"
                                        : "";
  // The routine text follows only a head; the closing brace comes from the end block.
  std::string fragment = join({"\n", head, head.empty() ? "" : routine});
  return first_refusal_or({check_inputs({{routine, buffer_100000, "请输入外部中断处理程序"}}, comment),
                           check_built(fragment, buffer_100000)},
                          parameter_items({fragment, std::to_string(number), routine}, comment));
}

namespace {

// The timers count machine cycles: 12 clocks of the 11.0592 MHz crystal that the serial templates
// and the delay routine assume, 921,600 a second.
constexpr long long cycles_per_second = 11059200 / 12;

// Machine cycles of a period in microseconds, rounded to the nearest.
constexpr long long period_cycles(long long period_us) { return (period_us * cycles_per_second + 500000) / 1000000; }

constexpr long long max_timer_cycles = 65535;
static_assert(period_cycles(71110) <= max_timer_cycles && period_cycles(71111) > max_timer_cycles,
              "the refusal names the longest period a 16-bit timer counts");

}  // namespace

const char* const timer_period_refused_message =
    "您好！定时器中断时间必须在1到71110微秒之间，请修改后再点击确定！";

int timer_reload_cycles(int period_us) {
  const long long cycles = period_cycles(period_us);
  return period_us < 1 || cycles > max_timer_cycles ? 0 : static_cast<int>(cycles);
}

BlockBuild build_timer_interrupt_start(int timer, std::string_view routine, int /*state*/, int period_us,
                                       std::string_view comment) {
  // The timer counts up to 65536 and overflows, so it starts from 65536 - c for c machine cycles.
  // Written as the negated high and low byte, the low byte borrows from the high one whenever
  // c % 256 != 0.
  const int cycles = timer_reload_cycles(period_us);
  if (cycles == 0) return {{}, timer_period_refused_message};
  const std::string th = std::to_string((cycles + 255) / 256 % 256), tl = std::to_string(cycles % 256);
  std::string fragment = "\n";
  if (timer == 1 || timer == 2) {
    const std::string n = timer == 1 ? "0" : "1";
    const std::string vector = timer == 1 ? "1" : "3";
    // Timer 1 needs its own mode bits (16-bit counter); timer 0's, set before, stay as they are.
    const std::string_view mode = timer == 1 ? "TMOD=0x01;" : "TMOD=(TMOD&0x0F)|0x10;";
    fragment += join({"\nvoid init_timer", n, "()\n{\nEA=1;\nET", n, "=1;\nTH", n, "=-", th, ";\nTL", n,
                      "=-", tl, ";\n", mode, "\n}\n", "\nvoid timer_", n, "(void) interrupt ", vector,
                      "\n{\nTH", n, "=-", th, ";\nTL", n, "=-", tl, ";\n", routine, ";\n"});
  }
  return first_refusal_or({check_inputs({{routine, buffer_100000, "请输入定时中断程序"}}, comment),
                           check_built(fragment, buffer_100000)},
                          parameter_items({fragment, std::to_string(timer), std::to_string(period_us)},
                                          comment));
}

std::string timer_routine_from_fragment(std::string_view fragment) {
  // The initialisation function comes first and holds no interrupt head.
  const std::size_t head = fragment.find("(void) interrupt ");
  if (head == std::string_view::npos) return {};
  std::size_t at = fragment.find("\n{\n", head);
  if (at == std::string_view::npos) return {};
  at += 3;
  for (std::string_view reload : {"TH", "TL"}) {
    const std::size_t end = fragment.find('\n', at);
    if (end == std::string_view::npos || fragment.substr(at, 2) != reload) return {};
    at = end + 1;
  }
  std::string_view routine = fragment.substr(at);
  if (routine.ends_with(";\n")) routine.remove_suffix(2);
  return std::string(routine);
}

BlockBuild build_timer_open_shutdown(int timer, int state, std::string_view comment) {
  std::string fragment;
  if (timer == 1 || timer == 2) {
    const std::string run_bit = timer == 1 ? "TR0" : "TR1";
    fragment = state == 1 ? "\nEA=1;\n" + run_bit + "=1;\n" : state == 2 ? "\n" + run_bit + "=0;\n" : "";
  }
  return first_refusal_or({check_inputs({}, comment)},
                          parameter_items({fragment, std::to_string(timer), std::to_string(state)}, comment));
}

}  // namespace blocks

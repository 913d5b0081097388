// What the 8051 wizards write, pasted into a program the way users do, must build.
#include <gtest/gtest.h>

#include <string>

#include "adc_pins_text.h"
#include "brt_text.h"
#include "c51_pins_text.h"
#include "t2_text.h"
#include "test_support.h"

namespace {

using namespace brivale::testing;

void expect_builds(const std::string& text) {
  TempFolder dir;
  BuildOutcome o = build(text, dir.file("w.hex"));
  EXPECT_EQ(o.result, 0) << o.message << "\n---\n" << text;
  EXPECT_EQ(o.message.rfind("编译成功：0个错误，0个警告。", 0), 0u) << o.message;
}

// Generated programs include <reg52.h>; the enhanced derivative's registers come from its own
// header next to it.
TEST(WizardOutput, EnhancedDerivativeRegistersBuildBesideReg52) {
  const std::vector<C51Pin>& pins = c51_pin_items();
  ASSERT_GE(pins.size(), 36u);
  for (bool twelveT : {true, false}) {
    C51Wiring w{pins[32].value, pins[33].value, pins[34].value, pins[35].value,
                pins[8].value,  pins[17].value, pins[31].value};  // P4.0-P4.3, P1.0, P2.1, P3.7
    std::string text = "#include <reg52.h>\n#include <STC12C5A60S2.H>\n" + c51_pins_text(w) +
                       "void main(void)\n{\n" + brt_uart_text(brt_setting(9600, 11059200, twelveT).reload, twelveT) +
                       adc_pins_text(0x0F) + "CS=0; SID=1; SCLK=0; HC595_SH_CP=1; HC595_ST_CP=0; HC595_DS=1; DQ=1;\n"
                       "while(1);\n}\n";
    expect_builds(text);
  }
}

TEST(WizardOutput, Timer2BaudRateBuildsWithReg52) {
  expect_builds("#include <reg52.h>\nvoid main(void)\n{\n" + t2_baud_text("FFDC") + "while(1);\n}\n");
}

}  // namespace

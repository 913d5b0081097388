#include "adc_pins_uir.h"
#include "adc_pins_wizard.h"
#include "runtime.h"
#include "wizard_test.h"

#include <string>
#include <vector>

namespace {

const int kLeds[] = {LED_P10, LED_P11, LED_P12, LED_P13, LED_P14, LED_P15, LED_P16, LED_P17};

class AdcPins : public WizardTest {
protected:
    AdcPins() : WizardTest(adc_pins_open) {}
    std::string generate()
    {
        EXPECT_TRUE(rt_test::click(panel, COMMANDBUTTON_GENCODE));
        return wizard_test::ctrlText(panel, TEXTBOX_CODE);
    }
};

TEST_F(AdcPins, LitLedsSelectAnalogPins)
{
    const struct {
        std::vector<int> clicked;
        const char *text;
    } cases[] = {
        {{}, "P1ASF=0;\n"},
        {{LED_P10}, "P1ASF=1;\n"},
        {{LED_P17}, "P1ASF=128;\n"},
        {{LED_P13, LED_P16}, "P1ASF=72;\n"},
        {{LED_P10, LED_P11, LED_P12, LED_P13, LED_P14, LED_P15, LED_P16, LED_P17}, "P1ASF=255;\n"},
        {{LED_P12, LED_P12}, "P1ASF=0;\n"},  // a second click puts it out again
    };
    for (const auto &c : cases) {
        for (int led : kLeds) SetCtrlVal(panel, led, 0);
        for (int led : c.clicked) ASSERT_TRUE(rt_test::click(panel, led));
        EXPECT_EQ(generate(), c.text);
    }
}

TEST_F(AdcPins, GeneratingTwiceShowsTheTextOnce)
{
    generate();
    EXPECT_EQ(generate(), "P1ASF=0;\n");
}

TEST_F(AdcPins, RightClickCopiesAndConfirms)
{
    ASSERT_TRUE(rt_test::click(panel, LED_P11));
    generate();
    rightClickCopy(TEXTBOX_CODE, false);
    EXPECT_EQ(wizard_test::clipboard(), "P1ASF=2;\n");
    grab("adc_pins", TEXTBOX_CODE);
    expectOnlyPopup("MessagePopup", "代码复制成功！", "代码复制成功，请在目标处按键盘CTRL+V粘贴！");
}

TEST_F(AdcPins, CopyBeforeGenerateCopiesTheEmptyText)
{
    ClipboardPutText("old");
    rightClickCopy(TEXTBOX_CODE, false);
    EXPECT_EQ(wizard_test::clipboard(), "");
    EXPECT_EQ(rt_test::popups().size(), 1u);
}

TEST_F(AdcPins, QuitButtonEndsTheProgram)
{
    expectQuitEnds(QUIT);
}

}  // namespace

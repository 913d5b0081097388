#include "adc_pins_uir.h"
#include "adc_pins_wizard.h"
#include "runtime.h"
#include "runtime_testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string clipboard()
{
    char *text = nullptr;
    int available = 0;
    ClipboardGetText(&text, &available);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

class AdcPins : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = wizard_open(0, nullptr, adc_pins_wizard);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
    }
    void TearDown() override
    {
        if (panel > 0) {
            // Through the close box, as the user ends it; a refused close must not hang the run.
            if (!rt_test::pressCloseBox(panel)) QuitUserInterface(0);
            EXPECT_EQ(wizard_run(panel), 0);
        }
    }
    std::string generate()
    {
        EXPECT_TRUE(rt_test::click(panel, COMMANDBUTTON_GENCODE));
        char text[1000] = "";
        GetCtrlVal(panel, TEXTBOX_CODE, text);
        return text;
    }
    int panel = -1;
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
        for (int led : {LED_P10, LED_P11, LED_P12, LED_P13, LED_P14, LED_P15, LED_P16, LED_P17})
            SetCtrlVal(panel, led, 0);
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
    rt_test::answerMessagePopup();
    ASSERT_TRUE(rt_test::rightClick(panel, TEXTBOX_CODE));
    EXPECT_EQ(clipboard(), "P1ASF=2;\n");
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].api, "MessagePopup");
    EXPECT_EQ(rt_test::popups()[0].title, "代码复制成功！");
    EXPECT_EQ(rt_test::popups()[0].text, "代码复制成功，请在目标处按键盘CTRL+V粘贴！");
}

TEST_F(AdcPins, CopyBeforeGenerateCopiesTheEmptyText)
{
    ClipboardPutText("old");
    rt_test::answerMessagePopup();
    ASSERT_TRUE(rt_test::rightClick(panel, TEXTBOX_CODE));
    EXPECT_EQ(clipboard(), "");
    EXPECT_EQ(rt_test::popups().size(), 1u);
}

TEST_F(AdcPins, QuitButtonEndsTheProgram)
{
    ASSERT_TRUE(rt_test::click(panel, QUIT));
    EXPECT_EQ(wizard_run(panel), 0);
    panel = -1;
}

}  // namespace

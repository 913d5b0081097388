#include "brt_text.h"
#include "brt_uart.h"
#include "brt_uart_uir.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "wizard_frame.h"
#include "wizard_testing.h"

#include <gtest/gtest.h>

namespace {

using wizard_test::ctrlText;

class BrtUart : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = brt_uart_open(0, nullptr);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
    }
    void TearDown() override
    {
        if (panel <= 0) return;
        ASSERT_TRUE(rt_test::click(panel, QUIT));
        EXPECT_EQ(wizard_run(panel), 0);
        rt_test::processEvents();
    }
    double error()
    {
        double value = -1;
        GetCtrlVal(panel, NUMERIC_ERROR, &value);
        return value;
    }
    void generate() { ASSERT_TRUE(rt_test::click(panel, COMMANDBUTTON_GEN)); }
    int panel = -1;
};

TEST_F(BrtUart, DefaultsGive253AndNoErrorOnce)
{
    generate();
    generate();
    EXPECT_EQ(ctrlText(panel, TEXTBOX), "SCON=0x50;\nBRT=253;\nAUXR=0x11;\nPCON=0x00;\nES=1;\nEA=1;\n");
    EXPECT_EQ(error(), 0.0);
}

TEST_F(BrtUart, UndividedClock)
{
    ASSERT_TRUE(rt_test::click(panel, CHECKBOX));
    generate();
    EXPECT_EQ(ctrlText(panel, TEXTBOX), "SCON=0x50;\nBRT=220;\nAUXR=0x15;\nPCON=0x00;\nES=1;\nEA=1;\n");
}

TEST_F(BrtUart, TypedRatesAndTheirErrors)
{
    struct Case {
        const char *baud;
        const char *reloadLine;
        double error;
    } cases[] = {
        {"9601", "BRT=253;", 100.0 * (9600.0 - 9601.0) / 9601.0},  // shown below 0
        {"115200", "BRT=256;", kBrtErrorUnreachable},
        {"0", "BRT=256;", kBrtErrorUnreachable},
        {"300", "BRT=160;", 0.0},
        {"100", "BRT=-32;", kBrtErrorUnreachable},  // divider 288: the generator cannot go so slow
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.baud);
        ASSERT_TRUE(rt_test::typeText(panel, NUMERIC_BAUDRATE, c.baud));
        generate();
        EXPECT_NE(ctrlText(panel, TEXTBOX).find(std::string("\n") + c.reloadLine + "\n"), std::string::npos);
        EXPECT_NEAR(error(), c.error, 1e-4);  // the display keeps four decimals
    }
}

TEST_F(BrtUart, RightClickCopiesTheCode)
{
    generate();
    rt_test::answerMessagePopup();
    ASSERT_TRUE(rt_test::rightClick(panel, TEXTBOX));
    EXPECT_EQ(wizard_test::clipboard(), "SCON=0x50;\nBRT=253;\nAUXR=0x11;\nPCON=0x00;\nES=1;\nEA=1;\n");
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].api, "MessagePopup");
    EXPECT_EQ(rt_test::popups()[0].title, "代码拷贝成功！");
    EXPECT_EQ(rt_test::popups()[0].text, "代码拷贝成功，请在目标处按CTRL+V粘贴！");
}

TEST_F(BrtUart, LeftClickOnTheCodeCopiesNothing)
{
    generate();
    ClipboardPutText("old");
    ASSERT_TRUE(rt_test::click(panel, TEXTBOX));
    EXPECT_EQ(wizard_test::clipboard(), "old");
    EXPECT_TRUE(rt_test::popups().empty());
}

}  // namespace

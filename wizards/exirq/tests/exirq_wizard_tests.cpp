#include "Exirq_uir.h"
#include "exirq_wizard.h"
#include "runtime.h"
#include "runtime_testing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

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

const char *const kItems[] = {"", "低电平激活中断", "高电平激活中断", "下降沿激活中断", "上升沿激活中断"};

class Exirq : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = wizard_open(0, nullptr, exirq_wizard);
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
    std::string output()
    {
        char text[1000] = "";
        GetCtrlVal(panel, TEXTBOX, text);
        return text;
    }
    int panel = -1;
};

TEST_F(Exirq, StartingItemsGiveAllFourEdgeTriggeredOnRisingEdge)
{
    ASSERT_TRUE(rt_test::click(panel, BTN_GER_CODE));
    ASSERT_TRUE(rt_test::click(panel, BTN_GER_CODE));
    EXPECT_EQ(output(), "\nEXTMODE=0xF;\nEXTPOLAR=0xF;\n");
}

TEST_F(Exirq, PickedTriggersSetTheirInterruptsBits)
{
    const struct {
        std::array<int, 4> items;  // EINT0..EINT3
        const char *text;
    } cases[] = {
        {{1, 1, 1, 1}, "\nEXTMODE=0x0;\nEXTPOLAR=0x0;\n"},
        {{2, 1, 1, 1}, "\nEXTMODE=0x0;\nEXTPOLAR=0x1;\n"},
        {{1, 1, 1, 3}, "\nEXTMODE=0x8;\nEXTPOLAR=0x0;\n"},
        {{1, 4, 1, 1}, "\nEXTMODE=0x2;\nEXTPOLAR=0x2;\n"},
        {{1, 1, 2, 3}, "\nEXTMODE=0x8;\nEXTPOLAR=0x4;\n"},
    };
    const int rings[] = {RING_EXINT0, RING_EXINT1, RING_EXINT2, RING_EXINT3};
    for (const auto &c : cases) {
        for (int n = 0; n < 4; ++n) ASSERT_TRUE(rt_test::pickRingItem(panel, rings[n], kItems[c.items[n]]));
        ASSERT_TRUE(rt_test::click(panel, BTN_GER_CODE));
        EXPECT_EQ(output(), c.text);
    }
}

TEST_F(Exirq, OnlyACommitGenerates)
{
    ASSERT_TRUE(rt_test::rightClick(panel, BTN_GER_CODE));
    EXPECT_EQ(output(), "");
}

TEST_F(Exirq, RightClickCopiesAndConfirms)
{
    ASSERT_TRUE(rt_test::click(panel, BTN_GER_CODE));
    rt_test::answerMessagePopup();
    ASSERT_TRUE(rt_test::rightClick(panel, TEXTBOX));
    EXPECT_EQ(clipboard(), "\nEXTMODE=0xF;\nEXTPOLAR=0xF;\n");
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].api, "MessagePopup");
    EXPECT_EQ(rt_test::popups()[0].title, "brivale提示信息");
    EXPECT_EQ(rt_test::popups()[0].text, "代码复制成功！");
}

TEST_F(Exirq, TitleIsTheFixedText)
{
    char title[200] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_EQ(std::string(title), "brivale-外部中断配置");
}

TEST_F(Exirq, QuitButtonEndsTheProgram)
{
    ASSERT_TRUE(rt_test::click(panel, QUIT));
    EXPECT_EQ(wizard_run(panel), 0);
    panel = -1;
}

}  // namespace

#include "Exirq_uir.h"
#include "exirq_wizard.h"
#include "runtime.h"
#include "wizard_test.h"

#include <array>
#include <string>

namespace {

const char *const kItems[] = {"", "低电平激活中断", "高电平激活中断", "下降沿激活中断", "上升沿激活中断"};

class Exirq : public WizardTest {
protected:
    Exirq() : WizardTest(exirq_open) {}
    std::string output() { return wizard_test::ctrlText(panel, TEXTBOX); }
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
    rightClickCopy(TEXTBOX, false);
    EXPECT_EQ(wizard_test::clipboard(), "\nEXTMODE=0xF;\nEXTPOLAR=0xF;\n");
    grab("exirq", TEXTBOX);
    expectOnlyPopup("MessagePopup", "brivale提示信息", "代码复制成功！");
}

// The output is the user's to edit: a copy takes what the box holds now.
TEST_F(Exirq, CopyTakesTheEditedOutput)
{
    ASSERT_TRUE(rt_test::click(panel, BTN_GER_CODE));
    ASSERT_TRUE(rt_test::typeText(panel, TEXTBOX, "EXTMODE=0x3;"));
    rightClickCopy(TEXTBOX, false);
    EXPECT_EQ(wizard_test::clipboard(), "EXTMODE=0x3;");
}

TEST_F(Exirq, TitleIsTheFixedText)
{
    char title[200] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_EQ(std::string(title), "brivale-外部中断配置");
}

TEST_F(Exirq, QuitButtonEndsTheProgram)
{
    expectQuitEnds(QUIT);
}

}  // namespace

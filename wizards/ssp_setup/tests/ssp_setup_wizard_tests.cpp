#include "runtime.h"
#include "ssp_setup_uir.h"
#include "ssp_setup_wizard.h"
#include "wizard_test.h"

#include <string>

namespace {

class SspSetup : public WizardTest {
protected:
    SspSetup() : WizardTest(ssp_setup_open) {}
    std::string generate()
    {
        EXPECT_TRUE(rt_test::click(panel, BTN_OK));
        return wizard_test::ctrlText(panel, TEXTBOX_CODE);
    }
};

TEST_F(SspSetup, StartingItemsGiveTheDefaultSetUp)
{
    const std::string expected = "\nSSPCR0 = (0x01 << 8)|(1<< 7)|(1<< 6)|(0<< 4)|(7<< 0);\n"
                                 "SSPCR1 = (0x00 << 3)|(0<< 2)|(0x01 << 1) | (0x00 << 0);\n"
                                 "SSPCPSR = 0x52; \nSSPICR  = 0x03;\n";
    EXPECT_EQ(generate(), expected);
    EXPECT_EQ(generate(), expected);
}

TEST_F(SspSetup, PickedItemsGiveTheirFieldValues)
{
    const struct {
        int ring;
        const char *item;
        const char *piece;
    } cases[] = {
        {RING_CPHA, "CPHA=0(数据在第1个时钟沿跳变时被捕获)", "|(0<< 7)|(1<< 6)|"},
        {RING_CPOL, "CPOL=0(空闲时SCK脚将为稳定的低电平)", "|(0<< 7)|(0<< 6)|"},
        {RING_PORTTYPE, "SSI", "|(1<< 4)|(7<< 0);\n"},
        {RING_PORTTYPE, "Microwire", "|(2<< 4)|(7<< 0);\n"},
        {RING_DATALENGTH, "16位", "|(2<< 4)|(15<< 0);\n"},
        {RING_DATALENGTH, "4位", "|(2<< 4)|(3<< 0);\n"},
        {RING_MASTERSLAVE, "从机", "SSPCR1 = (0x00 << 3)|(1<< 2)|"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(rt_test::pickRingItem(panel, c.ring, c.item)) << c.item;
        EXPECT_NE(generate().find(c.piece), std::string::npos) << c.piece;
    }
}

TEST_F(SspSetup, RightClickCopiesAndConfirmsInAWarningBox)
{
    auto code = generate();
    rightClickCopy(TEXTBOX_CODE, true);
    EXPECT_EQ(wizard_test::clipboard(), code);
    grab("ssp_setup", TEXTBOX_CODE);
    expectOnlyPopup("MessageBoxA", "复制成功提示信息", "您好！程序复制成功，请到目标处按住键盘CTRL+V粘贴！");
}

TEST_F(SspSetup, TitleIsTheFixedText)
{
    char title[200] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_EQ(std::string(title), "brivale-ssp接口配置");
}

TEST_F(SspSetup, QuitButtonEndsTheProgram)
{
    expectQuitEnds(BTN_QUIT);
}

}  // namespace

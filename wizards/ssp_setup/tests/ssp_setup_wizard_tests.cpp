#include "runtime.h"
#include "runtime_testing.h"
#include "ssp_setup_uir.h"
#include "ssp_setup_wizard.h"

#include <gtest/gtest.h>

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

class SspSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = wizard_open(0, nullptr, ssp_setup_wizard);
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
        EXPECT_TRUE(rt_test::click(panel, BTN_OK));
        char text[10000] = "";
        GetCtrlVal(panel, TEXTBOX_CODE, text);
        return text;
    }
    int panel = -1;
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
    auto text = generate();
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::rightClick(panel, TEXTBOX_CODE));
    EXPECT_EQ(clipboard(), text);
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].api, "MessageBoxA");
    EXPECT_EQ(rt_test::popups()[0].title, "复制成功提示信息");
    EXPECT_EQ(rt_test::popups()[0].text, "您好！程序复制成功，请到目标处按住键盘CTRL+V粘贴！");
    EXPECT_EQ(rt_test::popups()[0].style, MB_OK | MB_ICONWARNING);
}

TEST_F(SspSetup, TitleIsTheFixedText)
{
    char title[200] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_EQ(std::string(title), "brivale-ssp接口配置");
}

TEST_F(SspSetup, QuitButtonEndsTheProgram)
{
    ASSERT_TRUE(rt_test::click(panel, BTN_QUIT));
    EXPECT_EQ(wizard_run(panel), 0);
    panel = -1;
}

}  // namespace

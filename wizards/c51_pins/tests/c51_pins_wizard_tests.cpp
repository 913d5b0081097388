#include "c51_pins_text.h"
#include "c51_pins_uir.h"
#include "c51_pins_wizard.h"
#include "runtime.h"
#include "wizard_test.h"

#include <string>

namespace {

const int kRings[] = {RING_HC595_DS, RING_HC595_ST_CP, RING_SCLK, RING_SID, RING_DQ, RING_HC595_SH_CP, RING_CS};

class C51Pins : public WizardTest {
protected:
    C51Pins() : WizardTest(c51_pins_open) {}
    std::string generate()
    {
        EXPECT_TRUE(rt_test::click(panel, BTN_GENERATECODE));
        return wizard_test::ctrlText(panel, TEXTBOX_CODE);
    }
};

TEST_F(C51Pins, EveryRingOffersTheThirtySixPins)
{
    for (int ring : kRings) {
        int count = 0;
        GetNumListItems(panel, ring, &count);
        ASSERT_EQ(count, 36) << ring;
        for (int i = 0; i < count; ++i) {
            char label[20] = "", value[20] = "";
            GetLabelFromIndex(panel, ring, i, label, sizeof label);
            GetValueFromIndex(panel, ring, i, value);
            EXPECT_EQ(std::string(label), c51_pin_items()[i].label) << ring << " " << i;
            EXPECT_EQ(std::string(value), c51_pin_items()[i].value) << ring << " " << i;
        }
    }
}

TEST_F(C51Pins, StartingItemsGiveTheDefaultDeclarations)
{
    const std::string expected = "\n//12232控制IO定义；\nsbit CS=P4^2;\nsbit SID=P4^0;\nsbit SCLK=P4^1;\n"
                                 "//LED数码管连接情况：\nsbit HC595_SH_CP=P4^2;\nsbit HC595_ST_CP=P4^1;\n"
                                 "sbit HC595_DS=P4^0;\n//DS18B20温度传感器连接情况：\nsbit DQ =P4^3;\n";
    EXPECT_EQ(generate(), expected);
    EXPECT_EQ(generate(), expected);  // pressed twice: shown once
}

TEST_F(C51Pins, PickedPinsLandInTheirDeclarations)
{
    const struct {
        int ring;
        const char *item;
        const char *line;
    } cases[] = {
        {RING_DQ, "P0_0", "\nsbit DQ =P0^0;\n"},
        {RING_CS, "P1_7", "\nsbit CS=P1^7;\n"},
        {RING_SID, "P3_0", "\nsbit SID=P3^0;\n"},
        {RING_SCLK, "P2_5", "\nsbit SCLK=P2^5;\n"},
        {RING_HC595_SH_CP, "P4_3", "\nsbit HC595_SH_CP=P4^3;\n"},
        {RING_HC595_ST_CP, "P0_1", "\nsbit HC595_ST_CP=P0^1;\n"},
        {RING_HC595_DS, "P2_2", "\nsbit HC595_DS=P2^2;\n"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(rt_test::pickRingItem(panel, c.ring, c.item)) << c.item;
        EXPECT_NE(generate().find(c.line), std::string::npos) << c.line;
    }
    const std::string last = "sbit DQ =P0^0;\n";
    auto code = generate();
    EXPECT_EQ(code.substr(code.size() - last.size()), last);
}

TEST_F(C51Pins, RightClickCopiesAndConfirms)
{
    auto code = generate();
    rightClickCopy(TEXTBOX_CODE, false);
    EXPECT_EQ(wizard_test::clipboard(), code);
    grab("c51_pins", TEXTBOX_CODE);
    expectOnlyPopup("MessagePopup", "代码成功拷贝到剪贴板", "代码成功复制，请到目标处粘贴！");
}

TEST_F(C51Pins, QuitButtonEndsTheProgram)
{
    expectQuitEnds(BTN_QUIT);
}

}  // namespace

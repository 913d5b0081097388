#include "pin_level_uir.h"
#include "pin_wizard.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "wizard_frame.h"
#include "wizard_testing.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using wizard_test::ctrlText;

struct Program {
    const PinVariant *variant;
    const char *valueText;  // the port 0 instruction of its panel
};

class PinWizard : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = pin_wizard_open(*GetParam().variant, 0, nullptr);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
    }
    void TearDown() override
    {
        if (panel <= 0) return;
        ASSERT_TRUE(rt_test::click(panel, BTN_QUIT));
        EXPECT_EQ(wizard_run(panel), 0);
        rt_test::processEvents();
    }
    unsigned numeric(int control)
    {
        unsigned value = 12345;
        GetCtrlVal(panel, control, &value);
        return value;
    }
    std::string head0() const { return GetParam().variant->port0Head; }
    std::string head1() const { return GetParam().variant->port1Head; }
    int panel = -1;
};

TEST_P(PinWizard, AllDarkGivesZeroWords)
{
    ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE_CODE));
    EXPECT_EQ(numeric(NUMERIC_P0), 0u);
    EXPECT_EQ(numeric(NUMERIC_P1), 0u);
    EXPECT_EQ(ctrlText(panel, STR_P0), head0() + "0x0;");
    EXPECT_EQ(ctrlText(panel, STR_P1), head1() + "0x0;");
}

TEST_P(PinWizard, ClickedLedsSetTheirBitsAndASecondPressReplaces)
{
    ASSERT_TRUE(rt_test::click(panel, LED_P027));
    ASSERT_TRUE(rt_test::click(panel, LED_P000));
    ASSERT_TRUE(rt_test::click(panel, LED_P131));
    ASSERT_TRUE(rt_test::click(panel, LED_P116));
    ASSERT_TRUE(rt_test::click(panel, LED_P120));
    ASSERT_TRUE(rt_test::click(panel, LED_P120));  // a second click puts it out again
    ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE_CODE));
    ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE_CODE));
    EXPECT_EQ(numeric(NUMERIC_P0), 0x08000001u);
    EXPECT_EQ(numeric(NUMERIC_P1), 2147483648u + 65536u);
    EXPECT_EQ(ctrlText(panel, STR_P0), head0() + "0x8000001;");
    EXPECT_EQ(ctrlText(panel, STR_P1), head1() + "0x80010000;");
}

TEST_P(PinWizard, OnlyACommitGenerates)
{
    ASSERT_TRUE(rt_test::rightClick(panel, BTN_GENERATE_CODE));
    EXPECT_EQ(ctrlText(panel, STR_P0), "");
}

TEST_P(PinWizard, OutputsAreNotCopiedByClicks)
{
    ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE_CODE));
    ClipboardPutText("old");
    ASSERT_TRUE(rt_test::rightClick(panel, STR_P0));
    ASSERT_TRUE(rt_test::click(panel, STR_P1));
    EXPECT_EQ(wizard_test::clipboard(), "old");
    EXPECT_TRUE(rt_test::popups().empty());
}

TEST_P(PinWizard, EachProgramShowsItsOwnPanel)
{
    char title[300] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_EQ(std::string(title), std::string(wizard_site_address()) + GetParam().variant->titleText);
    EXPECT_EQ(ctrlText(panel, TEXTMSG_OUTPUT_VALUE), GetParam().valueText);
}

TEST_P(PinWizard, Screenshot)
{
    ASSERT_TRUE(rt_test::click(panel, LED_P027));
    ASSERT_TRUE(rt_test::click(panel, LED_P131));
    ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE_CODE));
    std::filesystem::create_directories(SCREENSHOT_DIR);
    const std::string png = std::string(SCREENSHOT_DIR "/") + GetParam().variant->uirFile + ".png";
    ASSERT_TRUE(rt_test::grabPanel(panel, png));
    EXPECT_TRUE(rt_test::pictureShows(png, panel, LED_P027));
}

INSTANTIATE_TEST_SUITE_P(
    Both, PinWizard,
    ::testing::Values(Program{&kPinLevel, "请点击灯输出您需要的电平（亮为1，灭为0）,P0口："},
                      Program{&kPinDir, "请点击灯选择您需要的方向（亮为1为输出，灭为0为输入）,P0口方向："}),
    [](const auto &info) { return info.param.variant == &kPinLevel ? "pin_level" : "pin_dir"; });

}  // namespace

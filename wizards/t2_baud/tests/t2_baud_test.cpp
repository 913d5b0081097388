#include "runtime.h"
#include "runtime_testing.h"
#include "t2_baud.h"
#include "t2_baud_uir.h"
#include "wizard_frame.h"
#include "wizard_testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using wizard_test::ctrlText;

class T2Baud : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = t2_baud_open(0, nullptr);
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
    void generate() { ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE)); }
    int panel = -1;
};

std::string textFor(const char *high, const char *low)
{
    return std::string("\nT2CON = 0x34;\nRCAP2H=0x") + high + ";\nRCAP2L=0x" + low +
           ";\nTR2  = 1;\nSCON=0x50;\nPCON=0x00;\nES=1;\nEA=1;\n";
}

TEST_F(T2Baud, StartsOn9600AndShowsTheTextOnce)
{
    generate();
    generate();
    EXPECT_EQ(ctrlText(panel, TEXTBOX_CODE), textFor("FF", "DC"));
}

TEST_F(T2Baud, EveryRateGivesItsReloadBytes)
{
    struct Case {
        const char *rate, *high, *low;
    } cases[] = {
        {"1200", "FE", "E0"}, {"2400", "FF", "70"}, {"4800", "FF", "B8"}, {"7200", "FF", "D0"},
        {"9600", "FF", "DC"}, {"14400", "FF", "E8"}, {"19200", "FF", "EE"}, {"28800", "FF", "F4"},
        {"38400", "FF", "F7"}, {"57600", "FF", "FA"}, {"115200", "FF", "FD"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(rt_test::pickRingItem(panel, RING_BAUD, c.rate));
        generate();
        EXPECT_EQ(ctrlText(panel, TEXTBOX_CODE), textFor(c.high, c.low)) << c.rate;
    }
}

TEST_F(T2Baud, ReferenceTableHoldsEighteenRates)
{
    std::string table = ctrlText(panel, TEXTBOX);
    EXPECT_EQ(table.substr(0, table.find('\n')), "波特率   实际波特率  定时器设置(TH/TL)  误差");
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 18);
    EXPECT_NE(table.find("\n    50           50               E501  0.00\n"), std::string::npos);
    EXPECT_EQ(table.substr(table.rfind('\n') + 1), "115200       115200               FFFD  0.00");
    generate();
    EXPECT_EQ(ctrlText(panel, TEXTBOX), table);
}

// Drawn in a font whose characters all take the same width, the table's columns line up: every
// row of figures is as wide as the next.
TEST_F(T2Baud, TheTableRowsLineUp)
{
    std::string table = ctrlText(panel, TEXTBOX);
    std::vector<int> widths;
    for (std::size_t start = table.find('\n') + 1; start != 0; start = table.find('\n', start) + 1)
        widths.push_back(rt_test::textWidthIn(panel, TEXTBOX, table.substr(start, table.find('\n', start) - start)));
    ASSERT_EQ(widths.size(), 18u);
    EXPECT_GT(widths.front(), 0);
    EXPECT_EQ(std::count(widths.begin(), widths.end(), widths.front()), 18) << "rows of different widths";
}

TEST_F(T2Baud, RightClickCopiesTheCode)
{
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_BAUD, "115200"));
    generate();
    rt_test::answerMessagePopup();
    ASSERT_TRUE(rt_test::rightClick(panel, TEXTBOX_CODE));
    EXPECT_EQ(wizard_test::clipboard(), textFor("FF", "FD"));
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].title, "内容拷贝成功");
    EXPECT_EQ(rt_test::popups()[0].text, "代码已被成功拷贝，请将内容在目录处粘贴！");
}

}  // namespace

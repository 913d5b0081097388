#include "lcd_fonttab_uir.h"
#include "lcd_fonttab_wizard.h"
#include "runtime.h"
#include "wizard_test.h"

#include <string>

namespace {

class LcdFonttab : public WizardTest {
protected:
    LcdFonttab() : WizardTest(lcd_fonttab_open) {}
    void generate(const std::string &input)
    {
        ASSERT_TRUE(rt_test::typeText(panel, STR_INPUT, input));
        ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE));
    }
    std::string output() { return wizard_test::ctrlText(panel, TEXTBOX); }
};

TEST_F(LcdFonttab, GenerateShowsTheBytesOnce)
{
    const struct {
        const char *input;
        const char *table;
    } cases[] = {
        {"A", "{65}"},
        {"AB", "{65,66}"},
        {"中", "{214,208}"},
        {"丂A", "{129,64,65}"},
    };
    for (const auto &c : cases) {
        generate(c.input);
        ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE));
        EXPECT_EQ(output(), c.table) << c.input;
    }
    EXPECT_TRUE(rt_test::popups().empty());
}

TEST_F(LcdFonttab, EmptyInputWarnsAndLeavesTheOutputEmpty)
{
    generate("AB");
    rt_test::answerMessageBox(IDOK);
    generate("");
    EXPECT_EQ(output(), "");
    expectOnlyPopup("MessageBoxA", "brivale信息为空提示信息", "您好，信息为空，不能转换，谢谢！");
}

TEST_F(LcdFonttab, RightClickCopiesAndConfirms)
{
    generate("中A");
    ClipboardPutText("old");
    rightClickCopy(TEXTBOX, true);
    EXPECT_EQ(wizard_test::clipboard(), "{214,208,65}");
    grab("lcd_fonttab", TEXTBOX);
    expectOnlyPopup("MessageBoxA", "brivale信息复制成功提示信息", "您好，信息复制成功，谢谢！");
}

TEST_F(LcdFonttab, CopyOfAnEmptyOutputWarnsAndCopiesNothing)
{
    ClipboardPutText("old");
    rightClickCopy(TEXTBOX, true);
    EXPECT_EQ(wizard_test::clipboard(), "old");
    expectOnlyPopup("MessageBoxA", "brivale信息复制提示信息", "您好，信息为空不能复制，请产生有效字库再复制，谢谢！");
}

TEST_F(LcdFonttab, LeftClickOnTheOutputCopiesNothing)
{
    generate("A");
    ClipboardPutText("old");
    ASSERT_TRUE(rt_test::click(panel, TEXTBOX));
    EXPECT_EQ(wizard_test::clipboard(), "old");
    EXPECT_TRUE(rt_test::popups().empty());
}

// The input is taken up to 99 bytes and never ends in half a character.
TEST_F(LcdFonttab, OverlongInputIsCutAtWholeCharactersWithin99Bytes)
{
    std::string input;
    for (int i = 0; i < 60; ++i) input += "中";  // 120 bytes
    generate(input);
    std::string expected = "{";
    for (int i = 0; i < 49; ++i) expected += i ? ",214,208" : "214,208";
    EXPECT_EQ(output(), expected + "}");

    generate("A" + input);  // 99 bytes would split the 50th character
    EXPECT_EQ(output(), "{65," + expected.substr(1) + "}");
}

// A character outside the code page never reaches the program: the field refuses it.
TEST_F(LcdFonttab, CharactersOutsideTheCodePageAreRefusedWhereTyped)
{
    ASSERT_TRUE(rt_test::typeTextUtf8(panel, STR_INPUT, "A\xF0\x9F\x98\x80"));
    ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE));
    EXPECT_EQ(output(), "{65}");
    ASSERT_FALSE(rt_test::popups().empty());
    EXPECT_EQ(rt_test::popups()[0].api, "InputRefused");
}

TEST_F(LcdFonttab, QuitButtonEndsTheProgram)
{
    expectQuitEnds(BTN_QUIT);
}

}  // namespace

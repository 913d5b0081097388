#include "lcd_fonttab_uir.h"
#include "lcd_fonttab_wizard.h"
#include "runtime.h"
#include "runtime_testing.h"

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

class LcdFonttab : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = wizard_open(0, nullptr, lcd_fonttab_wizard);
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
        char text[2000] = "";
        GetCtrlVal(panel, TEXTBOX, text);
        return text;
    }
    void generate(const std::string &input)
    {
        ASSERT_TRUE(rt_test::typeText(panel, STR_INPUT, input));
        ASSERT_TRUE(rt_test::click(panel, BTN_GENERATE));
    }
    int panel = -1;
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
    ASSERT_EQ(rt_test::popups().size(), 1u);
    const auto &shown = rt_test::popups()[0];
    EXPECT_EQ(shown.api, "MessageBoxA");
    EXPECT_EQ(shown.title, "brivale信息为空提示信息");
    EXPECT_EQ(shown.text, "您好，信息为空，不能转换，谢谢！");
    EXPECT_EQ(shown.style, MB_OK | MB_ICONWARNING);
}

TEST_F(LcdFonttab, RightClickCopiesAndConfirms)
{
    generate("中A");
    ClipboardPutText("old");
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::rightClick(panel, TEXTBOX));
    EXPECT_EQ(clipboard(), "{214,208,65}");
    ASSERT_EQ(rt_test::popups().size(), 1u);
    const auto &shown = rt_test::popups()[0];
    EXPECT_EQ(shown.api, "MessageBoxA");
    EXPECT_EQ(shown.title, "brivale信息复制成功提示信息");
    EXPECT_EQ(shown.text, "您好，信息复制成功，谢谢！");
    EXPECT_EQ(shown.style, MB_OK | MB_ICONWARNING);
}

TEST_F(LcdFonttab, CopyOfAnEmptyOutputWarnsAndCopiesNothing)
{
    ClipboardPutText("old");
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::rightClick(panel, TEXTBOX));
    EXPECT_EQ(clipboard(), "old");
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].title, "brivale信息复制提示信息");
    EXPECT_EQ(rt_test::popups()[0].text, "您好，信息为空不能复制，请产生有效字库再复制，谢谢！");
    EXPECT_EQ(rt_test::popups()[0].style, MB_OK | MB_ICONWARNING);
}

TEST_F(LcdFonttab, LeftClickAndOtherEventsDoNothing)
{
    generate("A");
    ClipboardPutText("old");
    ASSERT_TRUE(rt_test::click(panel, TEXTBOX));
    EXPECT_EQ(clipboard(), "old");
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
    ASSERT_TRUE(rt_test::click(panel, BTN_QUIT));
    EXPECT_EQ(wizard_run(panel), 0);
    panel = -1;
}

}  // namespace

#include "wizard_frame.h"

#include "runtime.h"
#include "runtime_testing.h"
#include "wizard_testing.h"
#include "wizard_frame_test_uir.h"

#include <gtest/gtest.h>

namespace {

using wizard_test::clipboard;

TEST(WizardTitle, SiteAndKitGoWhereTheWizardSays)
{
    struct Case {
        SitePlace place;
        const char *expected;
    } cases[] = {
        {SitePlace::None, "-配置"},
        {SitePlace::Prefix, "www.x.cn-配置"},
        {SitePlace::Suffix, "-配置www.x.cn"},
        {SitePlace::PrefixAndKit, "www.x.cnKIT-1-配置"},
    };
    for (const auto &c : cases) {
        WizardPanel w{"x.uir", "-配置", c.place, 0};
        EXPECT_EQ(wizard_title(w, "www.x.cn", "KIT-1"), c.expected);
    }
}

TEST(WizardTitle, EmptySettingsLeaveTheFixedText)
{
    WizardPanel w{"x.uir", "串口波特率计算---", SitePlace::Suffix, 0};
    // Given empty here, whatever the build was configured with.
    for (SitePlace place : {SitePlace::None, SitePlace::Prefix, SitePlace::Suffix, SitePlace::PrefixAndKit}) {
        w.site = place;
        EXPECT_EQ(wizard_title(w, "", ""), "串口波特率计算---");
    }
}

class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = wizard_open(0, nullptr, kWizard);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);  // the user acts on the panel once it shows
    }
    // Ends the program as the user does, through the close box, and runs the rest of its life.
    void TearDown() override
    {
        if (panel > 0) {
            rt_test::pressCloseBox(panel);
            EXPECT_EQ(wizard_run(panel), 0);
        }
    }
    static constexpr WizardPanel kWizard{"wizard_frame_test.uir", "brivale-测试", SitePlace::Suffix, TEXTMSG};
    int panel = -1;
};

TEST(WizardOpen, MissingResourceFails)
{
    rt_test::start();
    WizardPanel w{"no_such_wizard.uir", "x", SitePlace::None, 0};
    EXPECT_EQ(wizard_open(0, nullptr, w), -1);
}

TEST_F(Frame, TitleAndSiteTextComeFromTheSettings)
{
    char title[200] = "";
    GetPanelAttribute(panel, ATTR_TITLE, title);
    EXPECT_EQ(std::string(title), std::string("brivale-测试") + wizard_site_address());
    char site[200] = "x";
    GetCtrlVal(panel, TEXTMSG, site);
    EXPECT_EQ(std::string(site), wizard_site_address());
}

TEST_F(Frame, ShowingTwiceReplaces)
{
    wizard_show_text(panel, TEXTBOX, "\nA=1;\n");
    wizard_show_text(panel, TEXTBOX, "\nA=1;\n");
    char text[100] = "";
    GetCtrlVal(panel, TEXTBOX, text);
    EXPECT_EQ(std::string(text), "\nA=1;\n");
}

TEST_F(Frame, CopyPutsTheOutputOnTheClipboardAndConfirms)
{
    struct Case {
        Confirm confirm;
        const char *api;
    } cases[] = {{Confirm::Popup, "MessagePopup"}, {Confirm::WarningBox, "MessageBoxA"}};
    for (const auto &c : cases) {
        rt_test::clearRecords();
        wizard_show_text(panel, TEXTBOX, "P1ASF=3;\n");
        ClipboardPutText("old");
        if (c.confirm == Confirm::Popup) rt_test::answerMessagePopup();
        else rt_test::answerMessageBox(IDOK);
        wizard_copy_output(panel, TEXTBOX, {1000, c.confirm, "标题", "内容"});
        EXPECT_EQ(clipboard(), "P1ASF=3;\n");
        ASSERT_EQ(rt_test::popups().size(), 1u);
        const auto &shown = rt_test::popups()[0];
        EXPECT_EQ(shown.api, c.api);
        EXPECT_EQ(shown.title, "标题");
        EXPECT_EQ(shown.text, "内容");
        if (c.confirm == Confirm::WarningBox) {
            EXPECT_EQ(shown.style, MB_OK | MB_ICONWARNING);
        }
    }
}

TEST_F(Frame, EmptyOutputIsCopiedAndConfirmedUnlessTheWizardRefusesIt)
{
    ClipboardPutText("old");
    rt_test::answerMessagePopup();
    wizard_copy_output(panel, TEXTBOX, {1000, Confirm::Popup, "t", "m"});
    EXPECT_EQ(clipboard(), "");

    ClipboardPutText("old");
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDOK);
    wizard_copy_output(panel, TEXTBOX, {1000, Confirm::WarningBox, "t", "m", "空标题", "空内容"});
    EXPECT_EQ(clipboard(), "old");
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].title, "空标题");
    EXPECT_EQ(rt_test::popups()[0].text, "空内容");
}

TEST_F(Frame, OverlongOutputIsCutAtTheBufferWithoutSplittingACharacter)
{
    // 9 bytes fit in a 10-byte buffer; the fifth character would need bytes 9 and 10.
    wizard_show_text(panel, TEXTBOX, "A中文字符");
    rt_test::answerMessagePopup();
    wizard_copy_output(panel, TEXTBOX, {10, Confirm::Popup, "t", "m"});
    EXPECT_EQ(clipboard(), "A中文字符");
    rt_test::answerMessagePopup();
    wizard_copy_output(panel, TEXTBOX, {9, Confirm::Popup, "t", "m"});
    EXPECT_EQ(clipboard(), "A中文字");
}

TEST_F(Frame, CloseBoxEndsTheProgram)
{
    rt_test::pressCloseBox(panel);
    EXPECT_EQ(wizard_run(panel), 0);
    panel = -1;
}

}  // namespace

#include "wizard_test.h"

#include "runtime.h"

#include <string>

void WizardTest::SetUp()
{
    rt_test::start();
    panel = open_(0, nullptr);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
}

void WizardTest::TearDown()
{
    if (panel <= 0) return;
    // A refused close must not leave the run waiting for ever.
    if (!rt_test::pressCloseBox(panel)) QuitUserInterface(0);
    EXPECT_EQ(wizard_run(panel), 0);
}

void WizardTest::rightClickCopy(int output, bool warningBox)
{
    if (warningBox) rt_test::answerMessageBox(IDOK);
    else rt_test::answerMessagePopup();
    EXPECT_TRUE(rt_test::rightClick(panel, output));
}

void WizardTest::expectOnlyPopup(const char *api, const char *title, const char *message)
{
    ASSERT_EQ(rt_test::popups().size(), 1u);
    const auto &shown = rt_test::popups()[0];
    EXPECT_EQ(shown.api, api);
    EXPECT_EQ(shown.title, title);
    EXPECT_EQ(shown.text, message);
    if (shown.api == "MessageBoxA") {
        EXPECT_EQ(shown.style, MB_OK | MB_ICONWARNING);
    }
}

void WizardTest::grab(const char *name, int shownControl)
{
    const std::string png = std::string(name) + ".png";
    ASSERT_TRUE(rt_test::grabPanel(panel, png));
    EXPECT_TRUE(rt_test::pictureShows(png, panel, shownControl));
}

void WizardTest::expectQuitEnds(int quitButton)
{
    ASSERT_TRUE(rt_test::click(panel, quitButton));
    EXPECT_EQ(wizard_run(panel), 0);
    panel = -1;
}

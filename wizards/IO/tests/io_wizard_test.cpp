#include "IO_uir.h"
#include "io_wizard.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "wizard_frame.h"
#include "wizard_testing.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using wizard_test::clipboard;
using wizard_test::ctrlText;

// Every test runs in a folder of its own, where the wizard keeps "io.inf".
class IoWizard : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        old = fs::current_path();
        dir = fs::temp_directory_path() /
              ("io_wizard_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override
    {
        if (panel > 0) quit();
        fs::current_path(old);
        fs::remove_all(dir);
    }
    void open()
    {
        static char name[] = "IO";
        char *argv[] = {name, nullptr};
        panel = io_open(1, argv);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
    }
    void quit()
    {
        ASSERT_TRUE(rt_test::click(panel, QUIT));
        EXPECT_EQ(wizard_run(panel), 0);
        rt_test::processEvents();
        panel = -1;
    }
    void generate() { ASSERT_TRUE(rt_test::click(panel, BTN_OK)); }

    fs::path old, dir;
    int panel = -1;
};

TEST_F(IoWizard, DefaultsGiveZeroWordsAndASecondPressShowsThemOnce)
{
    open();
    generate();
    generate();
    EXPECT_EQ(ctrlText(panel, TEXTBOX_P0), "\nPINSEL0|=0x0;\nPINSEL1|=0x0;\n");
    EXPECT_EQ(ctrlText(panel, TEXTBOX_P1), "\nPINSEL2|=0x0;\n");
}

TEST_F(IoWizard, RingChoicesGoIntoTheirRegisterBits)
{
    open();
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P00, "TxD(串口0)"));
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P01, "PWM3"));
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P015, "AD1.5"));
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P031, "CONNECT"));
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P131, "保留"));  // the first "保留", item 2
    generate();
    EXPECT_EQ(ctrlText(panel, TEXTBOX_P0), "\nPINSEL0|=0xC0000009;\nPINSEL1|=0x80000000;\n");
    EXPECT_EQ(ctrlText(panel, TEXTBOX_P1), "\nPINSEL2|=0x40000000;\n");
}

TEST_F(IoWizard, EveryClickOnAnOutputCopiesItAndConfirms)
{
    open();
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P116, "保留"));
    generate();
    struct Case {
        int box;
        bool right;
    } cases[] = {{TEXTBOX_P0, false}, {TEXTBOX_P0, true}, {TEXTBOX_P1, false}, {TEXTBOX_P1, true}};
    for (const auto &c : cases) {
        ClipboardPutText("");
        rt_test::clearRecords();
        rt_test::answerMessagePopup();
        ASSERT_TRUE(c.right ? rt_test::rightClick(panel, c.box) : rt_test::click(panel, c.box));
        EXPECT_EQ(clipboard(), ctrlText(panel, c.box));
        ASSERT_EQ(rt_test::popups().size(), 1u);
        EXPECT_EQ(rt_test::popups()[0].api, "MessagePopup");
        EXPECT_EQ(rt_test::popups()[0].title, std::string(wizard_site_address()) + "复制信息成功提示");
        EXPECT_EQ(rt_test::popups()[0].text, "内容复制成功,请将内容粘贴到指定位置!");
    }
    EXPECT_EQ(clipboard(), "\nPINSEL2|=0x1;\n");
}

TEST_F(IoWizard, CopyBeforeGenerateCopiesTheEmptyText)
{
    open();
    ClipboardPutText("old");
    rt_test::answerMessagePopup();
    ASSERT_TRUE(rt_test::rightClick(panel, TEXTBOX_P1));
    EXPECT_EQ(clipboard(), "");
    EXPECT_EQ(rt_test::popups().size(), 1u);
}

TEST_F(IoWizard, ChoicesComeBackAtTheNextStart)
{
    open();
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P015, "AD1.5"));
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P120, "保留"));
    quit();
    ASSERT_TRUE(fs::exists(kIoStateFile));

    open();
    generate();
    EXPECT_EQ(ctrlText(panel, TEXTBOX_P0), "\nPINSEL0|=0xC0000000;\nPINSEL1|=0x0;\n");
    EXPECT_EQ(ctrlText(panel, TEXTBOX_P1), "\nPINSEL2|=0x100;\n");
}

TEST_F(IoWizard, CloseBoxKeepsTheChoicesAndTheProgramRunning)
{
    open();
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P00, "PWM1"));
    ASSERT_TRUE(rt_test::pressCloseBox(panel));
    EXPECT_TRUE(fs::exists(kIoStateFile));
    // The loop goes on until something else ends it: here a quit with a code of its own.
    QTimer::singleShot(0, [] { QuitUserInterface(7); });
    EXPECT_EQ(RunUserInterface(), 7);
    quit();

    open();
    generate();
    EXPECT_EQ(ctrlText(panel, TEXTBOX_P0), "\nPINSEL0|=0x2;\nPINSEL1|=0x0;\n");
}

TEST_F(IoWizard, UnreadableStateFileLeavesTheDefaults)
{
    struct Case {
        const char *name;
        const char *content;
    } cases[] = {
        {"garbage", "not a state file\n"},
        {"truncated", "{\"panel_state\": 1, \"states\": {\"0\": {\"panel\": 1, \"controls\": {\"76\": {\"kind\""},
        {"index past the items", "{\"panel_state\": 1, \"states\": {\"0\": {\"panel\": 1, \"controls\": "
                                 "{\"76\": {\"kind\": 206, \"index\": 9}}}}}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(kIoStateFile, std::ios::trunc) << c.content;
        open();
        generate();
        EXPECT_EQ(ctrlText(panel, TEXTBOX_P0), "\nPINSEL0|=0x0;\nPINSEL1|=0x0;\n");
        quit();
    }
}

TEST_F(IoWizard, Screenshot)
{
    open();
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P00, "TxD(串口0)"));
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_P01, "RxD(串口0)"));
    generate();
    fs::create_directories(SCREENSHOT_DIR);
    ASSERT_TRUE(rt_test::grabPanel(panel, SCREENSHOT_DIR "/IO.png"));
    EXPECT_TRUE(rt_test::pictureShows(SCREENSHOT_DIR "/IO.png", panel, RING_P00));
}

}  // namespace

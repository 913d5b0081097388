// The main window's menu keys from the program's other windows, as real key presses. Also run on
// an X server (see CMakeLists).
#include <filesystem>
#include <string>

#include <QImage>

#include "brivale_uir.h"
#include "program_fixture.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/panels.h"

namespace fs = std::filesystem;

namespace {

const std::vector<FixtureBlock> two_blocks = {
    {"1", "system initialize", "初始化单片机", "16"},
    {"3", "open serial", "开串口", "17"},
};

const rt_test::PopupRecord *lastPopup(const std::string &api)
{
    for (auto it = rt_test::popups().rbegin(); it != rt_test::popups().rend(); ++it)
        if (it->api == api) return &*it;
    return nullptr;
}

}  // namespace

// With the palette's keyboard (as after every block placement), Ctrl+S saves the project and
// Ctrl+B builds it; while a pop-up is up the keys do nothing.
TEST_F(ProgramTest, MenuKeysWorkWithThePaletteFocused)
{
    const fs::path project = writeProject("zelkor.vlx", two_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    const int fronpan = panel_handle(FRONPAN);
    const int palette = panel_handle(controlpan_id);
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    ASSERT_TRUE(rt_test::typeText(fronpan, TEXTBOX_EXPLAINATION, "从控件面板保存"));

    ASSERT_TRUE(rt_test::pressKeys(palette, BTN_AD_INIT, "Ctrl+S"));
    EXPECT_EQ(readItem(project, "zelkor_programme_explaination", "zelkor_programme_explaination_text"), "从控件面板保存");

    rt_test::clearRecords();
    rt_test::answerFileSelect(VAL_NO_FILE_SELECTED, "");
    ASSERT_TRUE(rt_test::pressKeys(palette, BTN_AD_INIT, "Ctrl+B"));
    EXPECT_EQ(rt_test::pendingAnswers(), 0) << "Ctrl+B did not ask for the HEX path";
    ASSERT_NE(lastPopup("FileSelectPopup"), nullptr);
    EXPECT_EQ(lastPopup("FileSelectPopup")->title, "brivale-保存HEX文件：");

    // A pop-up holds the program: the key reaches no menu.
    rt_test::clearRecords();
    const int dialog = panel_handle(PANEL_IF_S);
    ASSERT_EQ(InstallPopup(dialog), 0);
    rt_test::answerFileSelect(VAL_NO_FILE_SELECTED, "");
    rt_test::pressKeys(dialog, 0, "Ctrl+B");
    EXPECT_EQ(rt_test::pendingAnswers(), 1) << "Ctrl+B went past the pop-up";
    rt_test::clearAnswers();
    RemovePopup(0);
}

namespace {

// Lets what the window system sends after an action arrive (a window manager's late word on the
// keyboard among it).
void letTheWindowSystemSettle() { rt_test::waitFor([] { return false; }, 300); }

}  // namespace

// Keys pressed on the keyboard, wherever the window system has it, right after a click on the
// palette placed a block without a dialog: the placement's busy window came and went, and a window
// manager gave it the keyboard when it was gone already. Ctrl+S saves, Ctrl+B builds.
TEST_F(ProgramTest, MenuKeysActRightAfterABlockWithoutADialogIsPlaced)
{
    const fs::path project = writeProject("zelkor.vlx", two_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    const int palette = panel_handle(controlpan_id);
    for (int button : {BTN_COM_INIT, BTN_AD_INIT, BTN_WHILE_END}) {
        SCOPED_TRACE(button);
        const std::string before = readBytes(project);
        ASSERT_TRUE(rt_test::clickOnScreen(palette, button));
        ASSERT_TRUE(rt_test::waitFor([&] { return rt_test::keyboardIn(palette); }));
        letTheWindowSystemSettle();
        ASSERT_TRUE(rt_test::pressKeysOnScreen("Ctrl+S"));
        EXPECT_TRUE(rt_test::waitFor([&] { return readBytes(project) != before; })) << "Ctrl+S saved nothing";

        rt_test::clearRecords();
        rt_test::answerFileSelect(VAL_NO_FILE_SELECTED, "");
        ASSERT_TRUE(rt_test::pressKeysOnScreen("Ctrl+B"));
        EXPECT_TRUE(rt_test::waitFor([] { return rt_test::pendingAnswers() == 0; })) << "Ctrl+B did not ask for the HEX path";
        rt_test::clearAnswers();
    }
}

// The main window's keys act while the parameter picture shows a block's dialog (the pointer came
// over a block with one), also after a click on the main window's title: Ctrl+I changes the look,
// Ctrl+S saves.
TEST_F(ProgramTest, MenuKeysActWhileTheParameterPictureShowsABlock)
{
    fs::copy_file(fs::path(PROGRAM_DATA_DIR) / "belv.urf", work / "belv.urf");
    const fs::path project = writeProject("zelkor.vlx", two_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    const int fronpan = panel_handle(FRONPAN);
    const int pic = panel_handle(PANEL_PIC);
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    ASSERT_TRUE(rt_test::typeText(fronpan, TEXTBOX_EXPLAINATION, "从参数图旁保存"));
    ASSERT_TRUE(rt_test::clickTitleOnScreen(fronpan));
    ASSERT_TRUE(rt_test::waitFor([&] { return rt_test::keyboardIn(fronpan); }));

    const int block = blockButtonAt(0);
    ASSERT_GT(block, 0);
    ASSERT_TRUE(rt_test::moveMouseOnScreen(fronpan, block));
    ASSERT_TRUE(rt_test::waitFor([&] { return !allOneColour(rt_test::grabControl(pic, PICTURE)); }))
        << "the picture does not show the block";
    letTheWindowSystemSettle();
    ASSERT_TRUE(rt_test::clickTitleOnScreen(fronpan));
    ASSERT_TRUE(rt_test::waitFor([&] { return rt_test::keyboardIn(fronpan); }));
    letTheWindowSystemSettle();

    ASSERT_TRUE(rt_test::pressKeysOnScreen("Ctrl+I"));
    EXPECT_TRUE(rt_test::waitFor([&] { return fs::exists(work / "skin.txt"); })) << "Ctrl+I changed no look";
    ASSERT_TRUE(rt_test::pressKeysOnScreen("Ctrl+S"));
    EXPECT_TRUE(rt_test::waitFor([&] {
        return readItem(project, "zelkor_programme_explaination", "zelkor_programme_explaination_text") == "从参数图旁保存";
    })) << "Ctrl+S saved nothing";
}

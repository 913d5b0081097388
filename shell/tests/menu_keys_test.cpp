// The main window's menu keys from the program's other windows, as real key presses. Also run on
// an X server (see CMakeLists).
#include <filesystem>
#include <string>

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

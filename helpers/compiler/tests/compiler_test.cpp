#include "launcher_fixture.h"

#include "compiler_uir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST_F(Launcher, SavesTheBuiltHexAtTheChosenPathAndRemoves2Hex)
{
    struct Case { const char *what; bool targetExists; };
    for (Case c : {Case{"new file", false}, Case{"existing file replaced", true}}) {
        rt_test::clearRecords();
        fakeBuild(std::string("printf '") + kImage + "' > 2.hex");
        fs::path target = dir / "out" / "zelkor.hex";
        fs::create_directories(target.parent_path());
        if (c.targetExists) std::ofstream(target) << "an older, longer image that must be gone entirely\n";
        else fs::remove(target);
        rt_test::answerFileSelect(1, target.string());
        if (c.targetExists) rt_test::answerMessageBox(IDYES);
        EXPECT_EQ(runLauncher(), 0) << c.what;
        EXPECT_EQ(slurp(target), kImage) << c.what;
        EXPECT_FALSE(fs::exists("2.hex")) << c.what;
        auto picks = shown("FileSelectPopup");
        ASSERT_EQ(picks.size(), 1u) << c.what;
        EXPECT_EQ(picks[0].title, "brivale-请选择保存HEX文件的路径");
        EXPECT_EQ(picks[0].text, "zelkor.hex|.hex");
        EXPECT_EQ(picks[0].style, unsigned(VAL_SAVE_BUTTON));
        EXPECT_EQ(shown("MessageBoxA").size(), c.targetExists ? 1u : 0u) << c.what;
        EXPECT_EQ(rt_test::pendingAnswers(), 0);
    }
}

// A file that is there is replaced only on Yes; No asks for the path again, in the folder just
// chosen, and leaves the file as it was.
TEST_F(Launcher, ExistingTargetIsReplacedOnlyWhenTheUserAgrees)
{
    const std::string older = "an older, longer image that must stay byte for byte\r\n\x01\xff";
    const fs::path folder = dir / "out";
    const fs::path existing = folder / "zelkor.hex";
    fs::create_directories(folder);
    struct Case { const char *what; int answer; };
    for (Case c : {Case{"No, then a new name", IDNO}, Case{"Yes", IDYES}}) {
        rt_test::clearRecords();
        fakeBuild(std::string("printf '") + kImage + "' > 2.hex");
        std::ofstream(existing, std::ios::binary) << older;
        const fs::path fresh = folder / "other.hex";
        fs::remove(fresh);
        rt_test::answerFileSelect(1, existing.string());
        rt_test::answerMessageBox(c.answer);
        if (c.answer == IDNO) rt_test::answerFileSelect(1, fresh.string());
        EXPECT_EQ(runLauncher(), 0) << c.what;
        EXPECT_EQ(rt_test::pendingAnswers(), 0) << c.what;
        auto boxes = shown("MessageBoxA");
        ASSERT_EQ(boxes.size(), 1u) << c.what << ": replaced without a question";
        EXPECT_EQ(boxes[0].text, kReplaceText);
        EXPECT_EQ(boxes[0].title, kNoHexCaption);
        EXPECT_EQ(boxes[0].style, unsigned(MB_YESNO | MB_ICONWARNING));
        auto picks = shown("FileSelectPopup");
        if (c.answer == IDNO) {
            EXPECT_EQ(slurp(existing), older) << c.what;
            EXPECT_EQ(slurp(fresh), kImage) << c.what;
            ASSERT_EQ(picks.size(), 2u) << c.what;
            EXPECT_EQ(picks[1].directory, folder.string() + "/") << c.what;
        } else {
            EXPECT_EQ(slurp(existing), kImage) << c.what;
            EXPECT_EQ(picks.size(), 1u) << c.what;
        }
        EXPECT_EQ(picks[0].directory, "c:\\") << c.what << ": the first pop-up starts where it always did";
        EXPECT_FALSE(fs::exists("2.hex")) << c.what;
    }
}

TEST_F(Launcher, NoHexFromTheBuildIsReportedAndNothingIsWritten)
{
    struct Case { const char *what; const char *script; };
    const Case cases[] = {
        {"failing build", "echo half > 2.hex; exit 1"},
        {"build writes nothing", "exit 0"},
        {"build cannot start", nullptr},
    };
    for (const Case &c : cases) {
        rt_test::clearRecords();
        fs::remove("fake_build.sh");
        if (c.script) fakeBuild(c.script);
        std::ofstream("2.hex") << "stale image of an earlier build";
        rt_test::answerMessageBox(IDOK);
        EXPECT_EQ(runLauncher(), 0) << c.what;
        auto boxes = shown("MessageBoxA");
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, kNoHexText);
        EXPECT_EQ(boxes[0].title, kNoHexCaption);
        EXPECT_EQ(boxes[0].style, unsigned(MB_OK | MB_ICONWARNING));
        EXPECT_TRUE(shown("FileSelectPopup").empty()) << c.what << ": nothing to save, no path asked";
        for (auto &entry : fs::directory_iterator(dir))
            EXPECT_NE(entry.path().extension(), ".hex") << c.what << ": " << entry.path();
    }
}

TEST_F(Launcher, HexThatCannotBeSavedIsReportedAndKept)
{
    fakeBuild(std::string("printf '") + kImage + "' > 2.hex");
    fs::path target = dir / "no_such_folder" / "zelkor.hex";
    rt_test::answerFileSelect(1, target.string());
    rt_test::answerMessageBox(IDOK);
    EXPECT_EQ(runLauncher(), 0);
    auto boxes = shown("MessageBoxA");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, kNotSavedText);
    EXPECT_EQ(boxes[0].style, unsigned(MB_OK | MB_ICONWARNING));
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(slurp("2.hex"), kImage);
}

TEST_F(Launcher, QuitButtonEndsTheEventLoop)
{
    int panel = LoadPanel(0, "compiler.uir", PANEL);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    bool clicked = false;
    QTimer::singleShot(0, [&] { clicked = rt_test::click(panel, BTN_quit); });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { ADD_FAILURE() << "the quit button left the loop running"; QuitUserInterface(0); });
    watchdog.start(5000);
    RunUserInterface();
    EXPECT_TRUE(clicked);
    DiscardPanel(panel);
}

TEST_F(Launcher, PanelShowsItsChineseTexts)
{
    int panel = LoadPanel(0, "compiler.uir", PANEL);
    ASSERT_GT(panel, 0);
    char title[100], wait[100], label[100];
    GetPanelAttribute(panel, ATTR_TITLE, title);
    GetCtrlVal(panel, TEXTMSG, wait);
    GetCtrlAttribute(panel, BTN_quit, ATTR_LABEL_TEXT, label);
    EXPECT_STREQ(title, "brivale-arm board compiler");
    EXPECT_STREQ(wait, "编译中,请稍候......");
    EXPECT_STREQ(label, "退出");
    fs::path png = programDirectory() / "compiler_panel.png";
    ASSERT_TRUE(rt_test::grabPanel(panel, png.string()));
    QImage image(QString::fromStdString(png.string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 420);
    EXPECT_TRUE(rt_test::pictureShows(png.string(), panel, TEXTMSG));
    DiscardPanel(panel);
}

}  // namespace

// The compiler settings panel: its two layouts, what it keeps in memory, and what reaches
// zelkor.dat and when.
#include <gtest/gtest.h>

#include <fstream>

#include "brivale_uir.h"
#include "codegen/back_end_call.h"
#include "codegen_program_fixture.h"
#include "program_test_util.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/menus.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace fs = std::filesystem;

namespace {

class CompilerSettingsTest : public CodegenProgramTest {
protected:
    int comp() const { return panel_handle(PANEL_COMP); }
    int value(int control) const
    {
        int v = -1;
        GetCtrlVal(comp(), control, &v);
        return v;
    }
    std::string text(int control) const
    {
        char buffer[1024] = "";
        GetCtrlVal(comp(), control, buffer);
        return buffer;
    }
    bool dimmed(int control) const
    {
        int d = -1;
        GetCtrlAttribute(comp(), control, ATTR_DIMMED, &d);
        return d != 0;
    }
    std::string stored(const char *item) const { return readItem(programDir() / "zelkor.dat", "keil", item); }
    // One group usable, the other dimmed, and the radio buttons saying which.
    void expectLayout(bool external, const char *when) const
    {
        EXPECT_EQ(value(RADIOBTN_DEFAULTC51), external ? 0 : 1) << when;
        EXPECT_EQ(value(RADIOBTN_EXTERNCOMPIL), external ? 1 : 0) << when;
        for (int c : {STR_KEILPATH, BTN_SEL_KEILPATH}) EXPECT_EQ(dimmed(c), external) << when << " control " << c;
        for (int c : {STR_MAINFILENAME, STR_EXCOMPILERPATH, BTN_EXCOMPILERPATH})
            EXPECT_EQ(dimmed(c), !external) << when << " control " << c;
    }
    void expectKeilLayout(const char *when) const { expectLayout(false, when); }
    void expectExternalLayout(const char *when) const { expectLayout(true, when); }
};

TEST_F(CompilerSettingsTest, ExternalCompilerRoundTripsThroughTheSettingsFile)
{
    ASSERT_TRUE(startProgram());
    const int fronpan = panel_handle(FRONPAN);

    ASSERT_TRUE(rt_test::pressShortcut(fronpan, "Ctrl+K"));
    ASSERT_EQ(rt_test::topPopup(), comp());
    expectKeilLayout("opened on the shipped settings");
    EXPECT_EQ(text(STR_KEILPATH), "/usr/bin/sdcc");
    EXPECT_EQ(text(STR_MAINFILENAME), "main.c");

    ASSERT_TRUE(rt_test::click(comp(), RADIOBTN_EXTERNCOMPIL));
    expectExternalLayout("after the external radio button");
    EXPECT_EQ(stored("zelkor_compiler_type"), "0") << "the radio button stores nothing";
    ASSERT_TRUE(rt_test::typeText(comp(), STR_MAINFILENAME, "prog.c"));
    ASSERT_TRUE(rt_test::typeText(comp(), STR_EXCOMPILERPATH, "/opt/cc/build.sh"));
    fs::create_directories(SCREENSHOT_DIR);
    const std::string png = std::string(SCREENSHOT_DIR) + "/codegen_compiler_settings.png";
    ASSERT_TRUE(rt_test::grabPanel(comp(), png));
    EXPECT_TRUE(rt_test::pictureShows(png, comp(), STR_EXCOMPILERPATH));
    ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIEROK));
    EXPECT_FALSE(rt_test::acceptsInput(comp(), 0)) << "OK hides the panel";
    EXPECT_EQ(stored("keil_directory"), "/opt/cc/build.sh");
    EXPECT_EQ(stored("zelkor_mainfile_name"), "prog.c");
    EXPECT_EQ(stored("zelkor_compiler_type"), "1");

    // What a later run of the program reads.
    endProgram();
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(rt_test::pressToolbarButton(program_toolbar, 5));
    ASSERT_EQ(rt_test::topPopup(), comp());
    expectExternalLayout("reopened after OK");
    EXPECT_EQ(text(STR_MAINFILENAME), "prog.c");
    EXPECT_EQ(text(STR_EXCOMPILERPATH), "/opt/cc/build.sh");

    // Choosing the 8051 compiler writes the file at once, before OK.
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, "/usr/bin/sdcc");
    ASSERT_TRUE(rt_test::click(comp(), RADIOBTN_DEFAULTC51));
    ASSERT_TRUE(rt_test::click(comp(), BTN_SEL_KEILPATH));
    EXPECT_EQ(text(STR_KEILPATH), "/usr/bin/sdcc");
    EXPECT_EQ(stored("keil_directory"), "/usr/bin/sdcc");
    EXPECT_EQ(stored("zelkor_compiler_type"), "0");
    ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIERCA));
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_EQ(stored("zelkor_compiler_type"), "0");
}

// Each browse pop-up starts in the folder of the program its field names (the settings' one at
// first, or one typed in); with none named, at the old default, which is the home folder here.
TEST_F(CompilerSettingsTest, BrowsePopUpsStartInTheFolderOfTheProgramNamed)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+K"));
    auto startedIn = [&](int button) {
        rt_test::clearRecords();
        rt_test::answerFileSelect(0, "");
        EXPECT_TRUE(rt_test::click(comp(), button));
        return rt_test::popups().empty() ? std::string("(no pop-up)") : rt_test::popups().back().directory;
    };
    EXPECT_EQ(startedIn(BTN_SEL_KEILPATH), "/usr/bin/") << "the shipped settings' compiler";
    ASSERT_TRUE(rt_test::click(comp(), RADIOBTN_EXTERNCOMPIL));
    const struct {
        std::string named, folder;
    } cases[] = {
        {"/opt/工具链/build.sh", "/opt/工具链/"},
        {"", "c:\\Keil\\C51\\BIN"},
        {"build.sh", "c:\\Keil\\C51\\BIN"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(rt_test::typeText(comp(), STR_EXCOMPILERPATH, c.named));
        EXPECT_EQ(startedIn(BTN_EXCOMPILERPATH), c.folder) << c.named;
    }
    ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIERCA));
}

TEST_F(CompilerSettingsTest, ExternalSettingsNeedAMainFileNameAndThenAPath)
{
    writeSettings("/opt/cc/old.sh", "1", "old.c");
    const struct {
        const char *main_file, *path, *message, *caption;
    } cases[] = {
        {"", "", "您好！主程序文件名不能为空！此文件将用于写入产生的代码!", "brivale-主程序文件名为空提示信息！"},
        {"new.c", "", "您好！扩展编译器路径不能为空！", "brivale-扩展编译器路径为空提示信息！"},
        // A pasted control byte the store cannot hold: nothing of the settings changes.
        {"new\x01" ".c", "/opt/cc/new.sh", "您好！编译器设置中含有无法保存的控制字符，请删除后再试！",
         "brivale-编译器设置保存提示信息！"},
    };
    ASSERT_TRUE(startProgram());
    for (const auto &c : cases) {
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_keil));
        // Put in directly: a control byte arrives by pasting, not by typing.
        SetCtrlVal(comp(), STR_MAINFILENAME, c.main_file);
        SetCtrlVal(comp(), STR_EXCOMPILERPATH, c.path);
        rt_test::clearRecords();
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIEROK));
        ASSERT_EQ(rt_test::popups().size(), 1u) << c.message;
        EXPECT_EQ(rt_test::popups()[0].text, c.message);
        EXPECT_EQ(rt_test::popups()[0].title, c.caption);
        EXPECT_EQ(rt_test::topPopup(), comp()) << "the panel stays up";
        EXPECT_EQ(stored("keil_directory"), "/opt/cc/old.sh");
        EXPECT_EQ(stored("zelkor_mainfile_name"), "old.c");
        ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIERCA));
    }
}

TEST_F(CompilerSettingsTest, KeilRadioThenCancelKeepsTheBackEndChoiceInMemoryOnly)
{
    writeSettings("/opt/cc/old.sh", "1", "old.c");
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_keil));
    expectExternalLayout("stored type 1");
    ASSERT_TRUE(rt_test::click(comp(), RADIOBTN_DEFAULTC51));
    expectKeilLayout("after the Keil radio button");
    ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIERCA));
    EXPECT_EQ(codegen::read_compiler_settings(settings_store).type, codegen::compiler_type_keil);
    EXPECT_EQ(stored("zelkor_compiler_type"), "1");

    // Clearing the Keil radio button again dims its group.
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_keil));
    ASSERT_TRUE(rt_test::click(comp(), RADIOBTN_DEFAULTC51));
    EXPECT_EQ(value(RADIOBTN_DEFAULTC51), 0);
    EXPECT_TRUE(dimmed(STR_KEILPATH));
    EXPECT_TRUE(dimmed(BTN_SEL_KEILPATH));
}

TEST_F(CompilerSettingsTest, OverLongCompilerPathIsRefused)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_keil));
    const std::string long_path = "/opt/" + std::string(195, 'a');
    rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, long_path);
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(comp(), BTN_SEL_KEILPATH));
    EXPECT_EQ(rt_test::pendingAnswers(), 0);
    EXPECT_EQ(stored("keil_directory"), "/usr/bin/sdcc");
    EXPECT_EQ(text(STR_KEILPATH), "/usr/bin/sdcc");
}

// One stored path serves both back ends: OK on the default compiler stores the path it shows, so
// the next build runs that compiler and not the external program chosen before.
TEST_F(CompilerSettingsTest, SwitchingBackToTheDefaultCompilerTakesEffectAtTheNextBuild)
{
    const fs::path marker = work / "external_ran";
    const fs::path external = work / "external.sh";
    {
        std::ofstream script(external);
        script << "#!/bin/sh\ntouch '" << marker.string() << "'\nexit 1\n";
    }
    fs::permissions(external, fs::perms::owner_all);
    ASSERT_TRUE(startProgram());
    openProject({cg_test::typical(1), cg_test::typical(3), cg_test::loop_forever(), cg_test::typical(18)});
    const int fronpan = panel_handle(FRONPAN);

    ASSERT_TRUE(rt_test::pressShortcut(fronpan, "Ctrl+K"));
    ASSERT_TRUE(rt_test::click(comp(), RADIOBTN_EXTERNCOMPIL));
    ASSERT_TRUE(rt_test::typeText(comp(), STR_EXCOMPILERPATH, external.string()));
    ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIEROK));
    ASSERT_EQ(stored("keil_directory"), external.string());

    ASSERT_TRUE(rt_test::pressShortcut(fronpan, "Ctrl+K"));
    EXPECT_EQ(text(STR_KEILPATH), "/usr/bin/sdcc");
    ASSERT_TRUE(rt_test::click(comp(), RADIOBTN_DEFAULTC51));
    ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIEROK));
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_EQ(stored("keil_directory"), "/usr/bin/sdcc");
    EXPECT_EQ(stored("zelkor_compiler_type"), "0");

    generateThroughMenu(hexPath().string());
    EXPECT_FALSE(fs::exists(marker)) << "the external program ran as the compiler";
    const std::string message = textBox(PANEL_ERR, TEXTBOX_ERROR_CODE);
    EXPECT_EQ(message.rfind("编译成功：0个错误", 0), 0u) << message;
    EXPECT_TRUE(fs::exists(hexPath()));
}

// Started on external settings, the default compiler's box is empty: OK refuses it and keeps them.
TEST_F(CompilerSettingsTest, DefaultCompilerWithoutAPathIsRefused)
{
    writeSettings("/opt/cc/old.sh", "1", "old.c");
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_keil));
    ASSERT_TRUE(rt_test::click(comp(), RADIOBTN_DEFAULTC51));
    ASSERT_EQ(text(STR_KEILPATH), "");
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIEROK));
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].text, "您好！编译器路径不能为空，请点击“浏览...”选择编译器！");
    EXPECT_EQ(rt_test::topPopup(), comp()) << "the panel stays up";
    EXPECT_EQ(stored("keil_directory"), "/opt/cc/old.sh");
}

TEST_F(CompilerSettingsTest, SettingsFileThatCannotBeWrittenIsTold)
{
    ASSERT_TRUE(startProgram());
    // A folder where the file should be: the write fails.
    fs::remove(programDir() / "zelkor.dat");
    fs::create_directory(programDir() / "zelkor.dat");
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_keil));
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(comp(), BTN_SELECT_COMPLIEROK));
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].title, "brivale-编译器设置保存提示信息！");
    fs::remove(programDir() / "zelkor.dat");
}

}  // namespace

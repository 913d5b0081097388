// The generate command as the user runs it: HEX pop-up, waiting panel, the C text and message
// panels, the HEX file, and what the user sees when generation or the build fails.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "blocks/block_builders.h"
#include "brivale_uir.h"
#include "codegen/back_end_call.h"
#include "codegen/gui/codegen_gui.h"
#include "codegen/messages.h"
#include "codegen_program_fixture.h"
#include "program_test_util.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/menus.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace fs = std::filesystem;
using cg_test::B;
using cg_test::built;
using cg_test::typical;

namespace {

B send(const char *byte) { return cg_test::send_byte(byte); }
B user_code(const char *text) { return built(24, blocks::build_user_code(text, "")); }
B forever() { return cg_test::loop_forever(); }

// Start-up, serial set-up, one byte sent, then a loop.
std::vector<B> small_program() { return {typical(1), typical(3), send("0x41"), forever(), typical(18)}; }

// The 1-based number of the first line of `text` holding `part`, 0 when none.
int line_of(const std::string &text, const std::string &part)
{
    std::istringstream lines(text);
    std::string line;
    for (int n = 1; std::getline(lines, line); ++n)
        if (line.find(part) != std::string::npos) return n;
    return 0;
}

const rt_test::PopupRecord *last_popup(const std::string &api)
{
    const auto &all = rt_test::popups();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->api == api) return &*it;
    return nullptr;
}

TEST_F(CodegenProgramTest, MenuBuildsTheHexAndShowsTheCText)
{
    ASSERT_TRUE(startProgram());
    openProject(small_program());
    ASSERT_FALSE(HasFailure());

    EXPECT_TRUE(generateThroughMenu(hexPath().string())) << "the waiting panel was not up during generation";

    const rt_test::PopupRecord *save = last_popup("FileSelectPopup");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->title, "brivale-保存HEX文件：");
    EXPECT_EQ(save->style, static_cast<unsigned>(VAL_SAVE_BUTTON));
    EXPECT_NE(save->text.find("zelkor.hex"), std::string::npos);
    EXPECT_EQ(std::string(selected_file_path), hexPath().string());

    EXPECT_FALSE(visible(PANEL_WAIT));
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_EQ(rt_test::pendingAnswers(), 0);

    // The C text shown is the one generation makes of the open project with the shipped templates.
    ASSERT_TRUE(visible(PANEL_CTXT));
    const std::string shown = textBox(PANEL_CTXT, TEXTBOX_C_CODE);
    const codegen::Generation expected =
        codegen::generate_c({project_store, settings_store, programDir().string()});
    ASSERT_TRUE(expected.ok);
    EXPECT_EQ(shown, expected.c_text);
    EXPECT_NE(shown.find("SBUF=0x41;"), std::string::npos);

    const std::string image = readBytes(hexPath());
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image[0], ':');

    // The message text says so; its panel stays down on success.
    const std::string message = textBox(PANEL_ERR, TEXTBOX_ERROR_CODE);
    EXPECT_EQ(message.rfind("编译成功：0个错误", 0), 0u) << message;
    EXPECT_NE(message.find(hexPath().string()), std::string::npos);
    EXPECT_FALSE(visible(PANEL_ERR));
    EXPECT_EQ(open_source_sum, 0);

    // A second run replaces both texts instead of adding to them.
    EXPECT_TRUE(generateThroughMenu(hexPath().string()));
    EXPECT_EQ(textBox(PANEL_CTXT, TEXTBOX_C_CODE), expected.c_text);
    EXPECT_EQ(textBox(PANEL_ERR, TEXTBOX_ERROR_CODE), message);

    fs::create_directories(SCREENSHOT_DIR);
    const std::string c_text_png = std::string(SCREENSHOT_DIR) + "/codegen_c_text.png";
    const std::string messages_png = std::string(SCREENSHOT_DIR) + "/codegen_messages.png";
    ASSERT_TRUE(rt_test::grabPanel(panel_handle(PANEL_CTXT), c_text_png));
    EXPECT_TRUE(rt_test::pictureShows(c_text_png, panel_handle(PANEL_CTXT), TEXTBOX_C_CODE));
    ASSERT_TRUE(rt_test::grabPanel(panel_handle(PANEL_ERR), messages_png));
    EXPECT_TRUE(rt_test::pictureShows(messages_png, panel_handle(PANEL_ERR), TEXTBOX_ERROR_CODE));

    // The text panel's own button closes it and empties it.
    ASSERT_TRUE(rt_test::click(panel_handle(PANEL_CTXT), BTN_C_TXT_OK));
    EXPECT_FALSE(visible(PANEL_CTXT));
    EXPECT_EQ(textBox(PANEL_CTXT, TEXTBOX_C_CODE), "");
}

TEST_F(CodegenProgramTest, CancelledHexPopupDoesNothingFromMenuShortcutOrToolbar)
{
    ASSERT_TRUE(startProgram());
    openProject(small_program());
    std::strcpy(selected_file_path, "/kept/as/it/was.hex");
    const int fronpan = panel_handle(FRONPAN);
    const struct {
        const char *how;
        std::function<bool()> run;
    } ways[] = {
        {"menu", [&] { return rt_test::chooseMenuItem(fronpan, MENUBAR_genarate); }},
        {"Ctrl+B", [&] { return rt_test::pressShortcut(fronpan, "Ctrl+B"); }},
        {"toolbar button 4", [&] { return rt_test::pressToolbarButton(program_toolbar, 4); }},
    };
    for (const auto &way : ways) {
        rt_test::clearRecords();
        rt_test::answerFileSelect(VAL_NO_FILE_SELECTED, "");
        EXPECT_TRUE(way.run()) << way.how;
        EXPECT_EQ(rt_test::pendingAnswers(), 0) << way.how << " did not ask for the HEX path";
        ASSERT_NE(last_popup("FileSelectPopup"), nullptr) << way.how;
        EXPECT_EQ(last_popup("FileSelectPopup")->title, "brivale-保存HEX文件：");
        EXPECT_FALSE(visible(PANEL_WAIT)) << way.how;
        EXPECT_FALSE(visible(PANEL_CTXT)) << way.how;
        EXPECT_FALSE(visible(PANEL_ERR)) << way.how;
        EXPECT_STREQ(selected_file_path, "/kept/as/it/was.hex") << way.how;
    }
    EXPECT_FALSE(fs::exists(hexPath()));
}

// A file that is there is replaced by the HEX only when the user agrees, whatever its name; No is
// as Cancel: nothing is generated, built or written.
TEST_F(CodegenProgramTest, HexOntoAFileThatIsThereAsksAndNoLeavesItByteForByte)
{
    ASSERT_TRUE(startProgram());
    openProject(small_program());
    const std::string older_hex = ":00000001FF\r\nan older image, longer than the new one would leave it\r\n";
    const fs::path other_project = work / "other.vlx";
    std::ofstream(hexPath(), std::ios::binary) << older_hex;
    fs::copy_file(work / "program.vlx", other_project);
    const std::string project_bytes = readBytes(work / "program.vlx");
    const struct {
        const char *what;
        fs::path target;
        std::string bytes;
    } targets[] = {
        {"an earlier HEX", hexPath(), older_hex},
        {"the open project", work / "program.vlx", project_bytes},
        {"another project", other_project, project_bytes},
    };
    for (const auto &t : targets) {
        rt_test::clearRecords();
        std::strcpy(selected_file_path, "/kept/as/it/was.hex");
        rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, t.target.string());
        rt_test::answerMessageBox(IDNO);
        EXPECT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_genarate)) << t.what;
        EXPECT_EQ(rt_test::pendingAnswers(), 0) << t.what;
        const rt_test::PopupRecord *question = last_popup("MessageBoxA");
        ASSERT_NE(question, nullptr) << t.what << ": replaced without a question";
        EXPECT_EQ(question->text, "您好！此文件已存在，确定要替换吗？") << t.what;
        EXPECT_EQ(question->style, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING)) << t.what;
        EXPECT_EQ(readBytes(t.target), t.bytes) << t.what;
        EXPECT_STREQ(selected_file_path, "/kept/as/it/was.hex") << t.what;
        EXPECT_FALSE(visible(PANEL_WAIT)) << t.what;
        EXPECT_FALSE(visible(PANEL_CTXT)) << t.what << ": generated after No";
        EXPECT_FALSE(visible(PANEL_ERR)) << t.what;
    }

    rt_test::clearRecords();
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, hexPath().string());
    rt_test::answerMessageBox(IDYES);
    EXPECT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_genarate));
    EXPECT_EQ(rt_test::pendingAnswers(), 0);
    ASSERT_NE(last_popup("MessageBoxA"), nullptr);
    EXPECT_EQ(last_popup("MessageBoxA")->text, "您好！此文件已存在，确定要替换吗？");
    const std::string image = readBytes(hexPath());
    EXPECT_NE(image, older_hex);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(image[0], ':');
    EXPECT_EQ(image.find("older image"), std::string::npos);
    EXPECT_TRUE(visible(PANEL_CTXT));
}

TEST_F(CodegenProgramTest, FailingBuildShowsTheCompilerErrorAtItsCTextLineAndWritesNoHex)
{
    ASSERT_TRUE(startProgram());
    openProject({typical(1), typical(3), user_code("this is not C"), forever(), typical(18)});

    EXPECT_TRUE(generateThroughMenu(hexPath().string()));

    EXPECT_FALSE(fs::exists(hexPath()));
    ASSERT_TRUE(visible(PANEL_ERR));
    const std::string c_text = textBox(PANEL_CTXT, TEXTBOX_C_CODE);
    const int bad_line = line_of(c_text, "this is not C");
    ASSERT_GT(bad_line, 0) << c_text;
    const std::string message = textBox(PANEL_ERR, TEXTBOX_ERROR_CODE);
    EXPECT_EQ(message.rfind("编译失败：", 0), 0u) << message;
    EXPECT_NE(message.find("没有写入HEX文件"), std::string::npos) << message;
    EXPECT_NE(message.find("C代码第" + std::to_string(bad_line) + "行:"), std::string::npos) << message;
    EXPECT_FALSE(visible(PANEL_WAIT));

    ASSERT_TRUE(rt_test::click(panel_handle(PANEL_ERR), BTN_COMPILE_ERR_CODE));
    EXPECT_FALSE(visible(PANEL_ERR));
}

// A successful external compiler: what it wrote is the only result the user gets, so the message
// panel comes up with it beside the C text.
TEST_F(CodegenProgramTest, ExternalCompilerOutputIsShownWhenItSucceeds)
{
    const fs::path compiler = work / "cc.sh";
    {
        std::ofstream script(compiler);
        script << "#!/bin/sh\necho \"linked $1 into a.out\"\nexit 0\n";
    }
    fs::permissions(compiler, fs::perms::owner_all);
    writeSettings(compiler.string(), "1", "prog.c");
    ASSERT_TRUE(startProgram());
    openProject(small_program());

    EXPECT_TRUE(generateThroughMenu(hexPath().string()));

    EXPECT_TRUE(visible(PANEL_CTXT));
    ASSERT_TRUE(visible(PANEL_ERR)) << "the external compiler's output stays out of sight";
    const std::string message = textBox(PANEL_ERR, TEXTBOX_ERROR_CODE);
    EXPECT_NE(message.find("linked prog.c into a.out"), std::string::npos) << message;
    EXPECT_NE(message.find("外部编译完成"), std::string::npos) << message;
}

TEST_F(CodegenProgramTest, MissingCompilerIsToldBeforeAnythingIsGenerated)
{
    writeSettings((work / "no-such-sdcc").string(), "0");
    ASSERT_TRUE(startProgram());
    openProject(small_program());

    EXPECT_TRUE(generateThroughMenu(hexPath().string(), IDOK));

    const rt_test::PopupRecord *box = last_popup("MessageBoxA");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text, codegen::keil_missing_message);
    EXPECT_EQ(box->title, codegen::keil_missing_title);
    EXPECT_FALSE(visible(PANEL_WAIT));
    EXPECT_FALSE(visible(PANEL_CTXT));
    EXPECT_FALSE(visible(PANEL_ERR));
    EXPECT_FALSE(fs::exists(hexPath()));
}

TEST_F(CodegenProgramTest, RefusedGenerationIsExplainedAndNothingIsBuilt)
{
    // A sub-program file that expands itself.
    const fs::path self = work / "self.vlx";
    cg_test::Store file = cg_test::project({B{"35", {self.string()}}}, "1");
    file.write(self.string());
    ASSERT_TRUE(startProgram());
    openProject({typical(1), B{"35", {self.string()}}});

    EXPECT_TRUE(generateThroughMenu(hexPath().string(), IDOK));

    const rt_test::PopupRecord *box = last_popup("MessageBoxA");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title, codegen::messages::refused_title);
    EXPECT_NE(box->text.find(self.string()), std::string::npos) << box->text;
    EXPECT_FALSE(visible(PANEL_WAIT));
    EXPECT_FALSE(visible(PANEL_CTXT));
    EXPECT_FALSE(fs::exists(hexPath()));
}

TEST_F(CodegenProgramTest, CodeLeftOutIsShownWithTheBuildReport)
{
    ASSERT_TRUE(startProgram());
    openProject({typical(1), typical(3), B{"100", {"\\no_such_library.vlxlib", "1"}}, forever(), typical(18)});

    EXPECT_TRUE(generateThroughMenu(hexPath().string()));

    ASSERT_TRUE(visible(PANEL_ERR));
    const std::string message = textBox(PANEL_ERR, TEXTBOX_ERROR_CODE);
    EXPECT_EQ(message.rfind("您好，找不到用户库文件：", 0), 0u) << message;
    EXPECT_NE(message.find("no_such_library.vlxlib"), std::string::npos) << message;
    EXPECT_NE(message.find("编译成功"), std::string::npos) << message;
    EXPECT_TRUE(visible(PANEL_CTXT));
    EXPECT_TRUE(fs::exists(hexPath()));
}

// Library blocks carry an open-source flag: any non-zero flag met hides the C text, also when the
// flags add up to zero; the back end runs all the same.
TEST_F(CodegenProgramTest, ClosedSourceLibraryBlockHidesTheCText)
{
    auto block = [](const char *code, const char *flag) {
        return std::vector<std::pair<std::string, std::string>>{
            {"zelkor_ctrl_resource_code", code}, {"zelkor_ctrl_popup_conf_panel", "0"},
            {"zelkor_ctrl_func_return_value", "0"}, {"zelkor_ctrl_func_param_numbers", "0"},
            {"zelkor_ctrl_func_name", "0"}, {"zelkor_ctrl_type", "0"}, {"zelkor_OpenSourceFlag", flag}};
    };
    const std::string name = "gui_test_" + std::to_string(::getpid()) + ".vlxlib";
    writeLibrary(name, cg_test::library({{"0", {{"zelkor_ctrl_nums", "3"}}},
                                         {"1", block("P2=0x5A;", "0")},
                                         {"2", block("P2=0x5B;", "1")},
                                         {"3", block("P2=0x5C;", "-1")}}));
    auto lib = [&](const char *number) { return B{"100", {"\\" + name, number}}; };
    const struct {
        const char *what;
        std::vector<B> libraries;
        bool shown;
    } cases[] = {
        {"open block", {lib("1")}, true},
        {"closed block", {lib("2")}, false},
        {"flags that add up to zero", {lib("2"), lib("3")}, false},
    };
    ASSERT_TRUE(startProgram());
    for (const auto &c : cases) {
        std::vector<B> program = {typical(1), typical(3)};
        program.insert(program.end(), c.libraries.begin(), c.libraries.end());
        program.push_back(forever());
        program.push_back(typical(18));
        openProject(program);
        fs::remove(hexPath());
        HidePanel(panel_handle(PANEL_CTXT));
        ResetTextBox(panel_handle(PANEL_CTXT), TEXTBOX_C_CODE, "before");

        EXPECT_TRUE(generateThroughMenu(hexPath().string())) << c.what;

        EXPECT_EQ(visible(PANEL_CTXT), c.shown) << c.what;
        EXPECT_EQ(open_source_sum == 0, c.shown) << c.what;
        if (c.shown) EXPECT_NE(textBox(PANEL_CTXT, TEXTBOX_C_CODE).find("P2=0x5A;"), std::string::npos) << c.what;
        else EXPECT_EQ(textBox(PANEL_CTXT, TEXTBOX_C_CODE), "before") << c.what;
        EXPECT_TRUE(fs::exists(hexPath())) << c.what << ": the back end must run all the same";
        EXPECT_FALSE(visible(PANEL_ERR)) << c.what;
    }
}

}  // namespace

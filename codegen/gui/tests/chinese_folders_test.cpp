// A user whose folders and files are named in Chinese: program folder, project folder and name,
// HEX folder and name, a sub-program file and a library folder inside userlib. Narrow literals are
// GBK, as the program holds paths; on disk the names must be the UTF-8 the user typed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "brivale_uir.h"
#include "codegen_program_fixture.h"
#include "fs_name.h"
#include "program_test_util.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "s51_sim.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace fs = std::filesystem;
using cg_test::B;
using cg_test::loop_forever;
using cg_test::send_byte;
using cg_test::typical;

namespace {

class ChineseFolders : public CodegenProgramTest {
protected:
    void SetUp() override
    {
        CodegenProgramTest::SetUp();
        program = rt_test::usePrivateProgramDirectory("-程序目录");
        writeSettings("/usr/bin/sdcc", "0");
        gbkWork = work.string();  // ASCII: the same in both forms
    }

    // Every name below the folder on disk is UTF-8 that GBK can hold: no name made of GBK bytes.
    static void expectOnlyUtf8Names(const fs::path &folder)
    {
        for (const auto &entry : fs::recursive_directory_iterator(folder))
            EXPECT_TRUE(fsname::from_fs(entry.path().filename().native()))
                << "a name on disk that is no UTF-8: " << entry.path();
    }

    std::string program, gbkWork;
};

TEST_F(ChineseFolders, OpenEditSaveAndBuildAHexThatRuns)
{
    // A library in a Chinese folder of the user library, and a sub-program file in the program folder.
    ASSERT_EQ(fsname::mkdir(program + "/userlib"), 0);
    ASSERT_EQ(fsname::mkdir(program + "/userlib/我的库"), 0);
    cg_test::library({{"0", {{"zelkor_ctrl_nums", "1"}}},
                      {"1",
                       {{"zelkor_ctrl_resource_code", "P2=0x5A;"}, {"zelkor_ctrl_popup_conf_panel", "0"},
                        {"zelkor_ctrl_func_return_value", "0"}, {"zelkor_ctrl_func_param_numbers", "0"},
                        {"zelkor_ctrl_func_name", "0"}, {"zelkor_ctrl_type", "0"}, {"zelkor_OpenSourceFlag", "0"}}}})
        .write(program + "/userlib/我的库/灯.vlxlib");
    ASSERT_EQ(fsname::mkdir(program + "/子程序"), 0);
    cg_test::project({send_byte("0x42")}, std::nullopt).write(program + "/子程序/发送.vlx");

    ASSERT_EQ(fsname::mkdir(gbkWork + "/我的程序"), 0);
    const std::string project = gbkWork + "/我的程序/闪灯.vlx";
    ASSERT_TRUE(startProgram());
    openProject({typical(1), typical(3), send_byte("0x41"), send_byte("0x43"), B{"35", {"子程序\\发送.vlx"}},
                 B{"100", {"\\我的库\\灯.vlxlib", "1"}}, loop_forever(), typical(18)},
                "0", project);
    ASSERT_STREQ(project_path, project.c_str());
    EXPECT_TRUE(fs::is_regular_file(work / fs::path(u8"我的程序/闪灯.vlx")));

    // Edit: the second send block goes (the fourth block, control 16 + 3).
    ASSERT_TRUE(rt_test::click(panel_handle(CONTROLPAN), BTN_DEL_CTRL));
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::click(panel_handle(FRONPAN), 19));
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_save));
    EXPECT_EQ(readItem(project, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"), "7");

    // Build into a Chinese folder under a Chinese name.
    ASSERT_EQ(fsname::mkdir(gbkWork + "/中文目录"), 0);
    const std::string hex = gbkWork + "/中文目录/闪灯.hex";
    EXPECT_TRUE(generateThroughMenu(hex));
    const std::string message = textBox(PANEL_ERR, TEXTBOX_ERROR_CODE);
    EXPECT_EQ(message.rfind("编译成功", 0), 0u) << message;
    // What the message says was written is what is on disk, under the name the user typed.
    EXPECT_NE(message.find("HEX文件已写入：" + hex), std::string::npos) << message;
    EXPECT_TRUE(fs::is_regular_file(work / fs::path(u8"中文目录/闪灯.hex")));

    const auto run = brivale::s51::run_hex(hex, 0.05);
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.uart, "AB");      // the project's byte, then the sub-program's; the deleted one is gone
    EXPECT_EQ(run.ports[2], 0x5A);  // the library block from the Chinese library folder

    expectOnlyUtf8Names(work);
    expectOnlyUtf8Names(fsname::path(program));
}

}  // namespace

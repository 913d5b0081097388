#include <fcntl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTimer>
#include <QImage>
#include <QPainter>

#include "blocks/block_types.h"
#include "brivale_uir.h"
#include "fs_name.h"
#include "program_fixture.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_host.h"
#include "runtime_testing.h"
#include "shell/busy.h"
#include "shell/column/block_events.h"
#include "blocks/edit_modes.h"
#include "shell/menus.h"
#include "shell/panels.h"
#include "shell/portals.h"
#include "shell/startup.h"
#include "skin.h"
#include "shell/files/instance_locks.h"
#include "shell/files/project_files.h"
#include "test_child.h"

namespace fs = std::filesystem;

namespace {

const std::vector<FixtureBlock> three_blocks = {
    {"1", "system initialize", "初始化单片机", "16"},
    {"13", "if start", "如果按键按下", "17"},
    {"14", "if end", "", "18"},
};

int ctrlInt(int panel, int control, int attribute)
{
    int value = -12345;
    GetCtrlAttribute(panel, control, attribute, &value);
    return value;
}

int panelInt(int panel, int attribute)
{
    int value = -12345;
    GetPanelAttribute(panel, attribute, &value);
    return value;
}

std::string title(int panel)
{
    char text[600] = "";
    GetPanelAttribute(panel, ATTR_TITLE, text);
    return text;
}

const rt_test::PopupRecord *lastPopup()
{
    return rt_test::popups().empty() ? nullptr : &rt_test::popups().back();
}

// ---- other instances, played by children of the test program ----------------------------------------

const char overwrite_question[] = "您好！程序文件已被其他窗口或程序修改过，保存将覆盖这些修改！确定要覆盖吗？";

// Another instance of the program directory dir: the run-time up, nothing shown.
void becomeAnInstanceOf(const std::string &dir)
{
    rt_test::start();
    rt::setProgramDirectory(dir);
}

// Another instance with the project open, read as Open reads it.
bool openAsAnotherInstance(const std::string &dir, const std::string &project)
{
    becomeAnInstanceOf(dir);
    project_store = Ini_New(1);
    if (project.size() >= sizeof project_path || zelkor_read_format_file(project_store, project.c_str()) < 0)
        return false;
    std::strcpy(project_path, project.c_str());
    remember_project_file();
    return true;
}

void waitForFile(const fs::path &path)
{
    while (!fs::exists(path)) ::usleep(200);
}

// args: program directory, project. Saves the project and dies writing its temporary.
const test_child::Register save_cut_off("save-cut-off", [](const std::vector<std::string> &args) {
    if (!openAsAnotherInstance(args[0], args[1])) return 100;
    const rlimit none{0, 0}, small{100, 100};
    setrlimit(RLIMIT_CORE, &none);
    setrlimit(RLIMIT_FSIZE, &small);
    write_project_file();
    return 0;
});

// args: program directory, project, meeting folder, mark. Puts its mark into the project's
// explanation, says it is ready, and saves as soon as the meeting folder holds "go", answering No
// to the question whether to overwrite another's change. 0: saved unasked; 1: asked, left alone.
const test_child::Register save_at_once("save-at-once", [](const std::vector<std::string> &args) {
    if (!openAsAnotherInstance(args[0], args[1])) return 100;
    const fs::path meeting = args[2];
    if (Zelkor_key_Ini(project_store, ini_shift_0, ini_shift_1, "", &ini_write_status, "zelkor_programme_explaination",
                       "zelkor_programme_explaination_text", args[3].c_str()) != 0)
        return 101;
    rt_test::answerMessageBox(IDNO);
    std::ofstream(meeting / ("ready." + args[3])).close();
    waitForFile(meeting / "go");
    const int written = write_project_file();
    bool asked = false;
    for (const auto &popup : rt_test::popups()) asked |= popup.text == overwrite_question;
    if (written == 1 && !asked) return 0;
    if (written == -1 && asked) return 1;
    return 102;
});

// args: program directory, ready file. Holds the settings writers' lock, as an instance writing
// the settings file does, until it is ended.
const test_child::Register settings_writing("settings-writing", [](const std::vector<std::string> &args) {
    becomeAnInstanceOf(args[0]);
    const instance_locks::SettingsWrite lock;
    if (lock.busy()) return 100;
    std::ofstream(args[1]).close();
    for (;;) ::pause();
});

// args: program directory, instance number, rounds. Each round an instance of its own, gone after
// its one write of an item of its own: a change lost is lost for good.
const test_child::Register settings_writer("settings-writer", [](const std::vector<std::string> &args) {
    becomeAnInstanceOf(args[0]);
    int failed = 0;
    for (int i = 0; i < std::stoi(args[2]); ++i) {
        Ini_Dispose(settings_store);
        load_settings_store();
        const std::string item = "w" + args[1] + "_" + std::to_string(i);
        if (put_settings_item("race", item.c_str(), item.c_str()) < 0 || write_settings_store() < 0) ++failed;
    }
    return failed == 0 ? 0 : 1;
});

// args: lock file, ready file, slots. Holds instance slots as running instances do: bytes of the
// lock file in the program directory, locked until it is ended.
const test_child::Register other_instances("other-instances", [](const std::vector<std::string> &args) {
    const int fd = ::open(args[0].c_str(), O_RDWR | O_CREAT, 0600);
    for (std::size_t i = 2; i < args.size(); ++i) {
        struct flock byte {};
        byte.l_type = F_WRLCK;
        byte.l_whence = SEEK_SET;
        byte.l_start = std::stoi(args[i]);
        byte.l_len = 1;
        if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &byte) != 0) return 1;
    }
    std::ofstream(args[1]).close();
    for (;;) ::pause();
});

// args: program directory, ready file. A local user who may read the program directory but not
// write its files (nobody, when the test runs as root) locks what such a user can: the folder
// itself, and the lock file, for reading, when it may open it.
const test_child::Register reader_locks("reader-locks", [](const std::vector<std::string> &args) {
    const fs::path dir = args[0];
    if (::getuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)) return 100;
    const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0 || ::flock(folder, LOCK_EX | LOCK_NB) != 0) return 101;
    const int file = ::open((dir / "brivale_instances.lock").c_str(), O_RDONLY);
    if (file >= 0) {
        ::flock(file, LOCK_EX | LOCK_NB);
        // Every byte it can: those the running instances hold for writing stay theirs.
        for (int at = 0; at < 2048; ++at) {
            struct flock byte {};
            byte.l_type = F_RDLCK;
            byte.l_whence = SEEK_SET;
            byte.l_start = at;
            byte.l_len = 1;
            ::fcntl(file, F_OFD_SETLK, &byte);
        }
    }
    std::ofstream(args[1]).close();
    for (;;) ::pause();
});

// Starts a role that says when it is ready by making a file; false when it did not in time.
bool startedAndReady(test_child::Child &child, const fs::path &ready)
{
    for (int waited = 0; waited < 30000 && child.running(); waited += 5) {
        if (fs::exists(ready)) return true;
        ::usleep(5000);
    }
    return false;
}

}  // namespace

// ---- values turned into text, without windows ------------------------------------------------------

TEST(SkinName, EndsAtNulOrAfterAHundredBytes)
{
    struct Case {
        std::string bytes, name;
    } cases[] = {
        {"macosx.urf", "macosx.urf"},
        {std::string("belv.urf\0\0", 10), "belv.urf"},
        {std::string(10, '\0'), ""},
        {"", ""},
        {std::string(110, 'a'), std::string(100, 'a')},
    };
    for (const auto &c : cases) EXPECT_EQ(skin_name_from_bytes(c.bytes.data(), c.bytes.size()), c.name);
}

TEST(Banner, PagesRunFromOneTo256ThenStartAgain)
{
    int counter = 0;
    for (int expected = 1; expected <= 256; ++expected) {
        auto step = next_banner_page(counter);
        ASSERT_EQ(step.page, expected);
        counter = step.counter;
    }
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(next_banner_page(counter).page, 1);
    EXPECT_EQ(banner_address("http://portal.example", 7), "http://portal.example/ad/brivale_ad/7.html");
}

TEST(Explanation, PasteAppendsWithinTheLimit)
{
    std::string result;
    ASSERT_TRUE(append_to_explanation("旧说明", "新的", result));
    EXPECT_EQ(result, "旧说明新的");
    EXPECT_TRUE(append_to_explanation(std::string(explanation_limit - 1, 'a'), "b", result));
    EXPECT_FALSE(append_to_explanation(std::string(explanation_limit, 'a'), "b", result));
}

// ---- start-up --------------------------------------------------------------------------------------

TEST_F(ProgramTest, StartUpBringsUpTheProgramPanel)
{
    ASSERT_TRUE(startProgram());
    int fronpan = panel_handle(FRONPAN);
    ASSERT_GT(fronpan, 0);
    EXPECT_EQ(panelInt(fronpan, ATTR_PANEL_VISIBLE), 1);
    EXPECT_EQ(panelInt(panel_handle(PANEL_STAR), ATTR_PANEL_VISIBLE), 0);
    EXPECT_EQ(panelInt(panel_handle(PANEL_PIC), ATTR_PANEL_VISIBLE), 1);
    EXPECT_EQ(ctrlInt(fronpan, TIMER_AD, ATTR_ENABLED), 1);
    EXPECT_EQ(ctrlInt(fronpan, WEBBROWSER_AD, ATTR_VISIBLE), 1);
    EXPECT_GT(banner_browser, 0);
    EXPECT_EQ(ctrlInt(fronpan, BTN_DECORATION, ATTR_TOP), ctrlInt(fronpan, WEBBROWSER_AD, ATTR_TOP) + 250);
    EXPECT_EQ(title(fronpan), "--brivale图形化单片机编程系统");

    int top = 0, left = 0, height = 0, width = 0;
    ASSERT_EQ(GetPanelMonitorGeometry(panel_handle(PANEL_PIC), &top, &left, &height, &width), 0);
    EXPECT_EQ(panelInt(panel_handle(PANEL_PIC), ATTR_PANEL_TOP), 20);
    EXPECT_EQ(panelInt(panel_handle(PANEL_PIC), ATTR_PANEL_LEFT), width - panelInt(panel_handle(PANEL_PIC), ATTR_PANEL_WIDTH));

    // Nothing handed over: nothing opened, the settings file not written, no updater to start.
    EXPECT_EQ(project_path[0], '\0');
    EXPECT_FALSE(fs::exists(programDir() / "zelkor.dat"));
    EXPECT_TRUE(rt_test::opened().empty());
}

TEST_F(ProgramTest, StartUpStartsTheUpdaterWhenItIsThere)
{
    fs::path updater = programDir() / "netupdate";
    { std::ofstream(updater) << "#!/bin/sh\n"; }
    ::chmod(updater.c_str(), 0755);
    bool up = startProgram();
    fs::remove(updater);
    ASSERT_TRUE(up);
    ASSERT_EQ(rt_test::opened().size(), 1u);
    EXPECT_NE(rt_test::opened()[0].path.find("netupdate"), std::string::npos);
}

// Help opens the guide shipped in the program folder with the desktop's viewer, from the menu
// and from the toolbar; a guide that is missing or that no viewer opens is told.
TEST_F(ProgramTest, HelpOpensTheShippedGuideOrSaysWhyNot)
{
    const fs::path shipped = fs::path(PROGRAM_DATA_DIR) / "brivale_help.html";
    const std::string guide = readBytes(shipped);
    for (const char *topic : {"系统初始化", "串口调试助手", "userlib", "子程序文件", "brt_uart", "Ctrl+K", "11.0592 MHz",
                              "低字节存放在前"})
        EXPECT_NE(guide.find(rt_gbk_to_utf8(topic)), std::string::npos) << rt_gbk_to_utf8(topic);
    const fs::path document = programDir() / "brivale_help.html";
    fs::copy_file(shipped, document);
    ASSERT_TRUE(startProgram());
    const int fronpan = panel_handle(FRONPAN);

    rt_test::clearRecords();
    ASSERT_TRUE(rt_test::pressShortcut(fronpan, "Ctrl+H"));
    ASSERT_TRUE(rt_test::pressToolbarButton(program_toolbar, 6));
    ASSERT_EQ(rt_test::opened().size(), 2u);
    for (const auto &open : rt_test::opened()) {
        EXPECT_EQ(open.kind, "document");
        EXPECT_EQ(open.path, document.string());
    }
    EXPECT_TRUE(rt_test::popups().empty());

    const struct {
        const char *what;
        bool present, viewer;
        const char *told;
    } failures[] = {
        {"no viewer", true, false, "您好！无法打开帮助文档"},
        {"no document", false, true, "您好！找不到帮助文档"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.what);
        if (!f.present) fs::remove(document);
        rt_test::setOpenSucceeds(f.viewer);
        rt_test::clearRecords();
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::pressShortcut(fronpan, "Ctrl+H"));
        rt_test::setOpenSucceeds(true);
        ASSERT_EQ(rt_test::popups().size(), 1u);
        EXPECT_EQ(rt_test::popups()[0].text.rfind(f.told, 0), 0u) << rt_gbk_to_utf8(rt_test::popups()[0].text);
        EXPECT_NE(rt_test::popups()[0].text.find(document.string()), std::string::npos);
    }
}

// The guide is a file in the program folder that anyone could have replaced: an executable under
// its name, or a link to one, is opened as a document like any guide, never started.
TEST_F(ProgramTest, HelpOpensAnExecutableGuideAsADocumentOnly)
{
    const fs::path document = programDir() / "brivale_help.html";
    const fs::path program = work / "outside" / "tool";
    fs::create_directories(program.parent_path());
    { std::ofstream(program) << "#!/bin/sh\n"; }
    fs::permissions(program, fs::perms::owner_all);
    ASSERT_TRUE(startProgram());
    const struct {
        const char *what;
        std::function<void()> plant;
    } guides[] = {
        {"an executable guide", [&] { fs::copy_file(program, document); }},
        {"a link to a program", [&] { fs::create_symlink(program, document); }},
    };
    for (const auto &guide : guides) {
        SCOPED_TRACE(guide.what);
        fs::remove(document);
        guide.plant();
        rt_test::clearRecords();
        ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+H"));
        ASSERT_EQ(rt_test::opened().size(), 1u);
        EXPECT_EQ(rt_test::opened()[0].kind, "document");
        EXPECT_EQ(rt_test::opened()[0].path, document.string());
        EXPECT_TRUE(rt_test::popups().empty());
    }
    fs::remove(document);
}

// On a desktop the guide goes to the desktop's opener (a stand-in first on PATH that notes the
// address it gets); a guide that leaves a mark when it runs leaves none.
TEST_F(ProgramTest, HelpHandsAnExecutableGuideToTheDesktopsOpener)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "the desktop's opener needs an X server";
    const fs::path document = programDir() / "brivale_help.html";
    const fs::path ran = work / "ran", opened = work / "opened";
    const auto script = [](const fs::path &path, const std::string &body) {
        { std::ofstream(path) << "#!/bin/sh\n" << body << "\n"; }
        fs::permissions(path, fs::perms::owner_all);
    };
    script(document, "touch '" + ran.string() + "'");
    fs::create_directories(work / "bin");
    script(work / "bin" / "xdg-open",
           "echo \"$1\" > '" + opened.string() + ".part' && mv '" + opened.string() + ".part' '" + opened.string() + "'");
    const char *const original_path = std::getenv("PATH");
    const std::string path = original_path ? original_path : "";
    ::setenv("PATH", ((work / "bin").string() + ":" + path).c_str(), 1);
    ASSERT_TRUE(startProgram());

    // The real desktop, not the test driver's records; no pop-up comes on success.
    rt::PopupHost *driver = rt::popupHost();
    rt::setPopupHost(nullptr);
    const bool pressed = rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+H");
    rt::setPopupHost(driver);
    ::setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(pressed);
    for (int waited = 0; waited < 20000 && !fs::exists(opened) && !fs::exists(ran); waited += 50) ::usleep(50000);
    EXPECT_FALSE(fs::exists(ran)) << "the guide was run";
    EXPECT_EQ(readBytes(opened), "file://" + document.string() + "\n");
}

// A program folder copied without its user library folder gets one; where none can be made the
// user is told and the program still comes up.
TEST_F(ProgramTest, StartUpMakesAMissingUserLibraryFolder)
{
    const fs::path userlib = programDir() / "userlib";
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "a file in the way" : "no folder");
        fs::remove_all(userlib);
        if (blocked) {
            std::ofstream(userlib) << "x";
            rt_test::answerMessageBox(IDOK);
        }
        ASSERT_TRUE(startProgram());
        EXPECT_EQ(fs::is_directory(userlib), !blocked);
        if (blocked) {
            ASSERT_EQ(rt_test::popups().size(), 1u);
            EXPECT_EQ(rt_test::popups()[0].title, "用户库提示信息");
            EXPECT_EQ(rt_test::popups()[0].text,
                      "您好！用户库文件夹“" + programDir().string() + "/userlib”无法创建，用户库中的控件将无法使用！");
        } else {
            EXPECT_TRUE(rt_test::popups().empty());
        }
        endProgram();
        rt_test::clearRecords();
    }
    fs::remove_all(userlib);
}

// The command tables: every item of the program panel's menu bar with its text, shortcut,
// command, bitmap and dimming, the library editor's menu bar, and the toolbar.
TEST_F(ProgramTest, MenusAndToolbarFollowTheCommandTables)
{
    const fs::path here = fs::current_path();
    fs::current_path(PROGRAM_DATA_DIR);  // the bitmaps are relative to the current directory
    const bool up = startProgram();
    fs::current_path(here);
    ASSERT_TRUE(up);
    enum Kind { menu, separator, item };
    struct Row {
        int id;
        Kind kind;
        const char *text, *key, *command;
        bool bitmap, dimmed;
    } rows[] = {
        {2, menu, "文件", "", "", false, false},
        {3, item, "打开", "Ctrl+O", "zelkor_file_open_callback", true, false},
        {4, item, "新建", "Ctrl+N", "zelkor_new_file_callback", true, false},
        {5, item, "保存", "Ctrl+S", "zelkor_file_save_callback", true, false},
        {6, item, "另存为", "", "Zelkor_SaveAs_Callback", true, false},
        {7, separator, "", "", "", false, false},
        {8, item, "复制选定项", "Ctrl+C", "zelkor_copy_ctrls_callback", false, false},
        {9, item, "粘贴", "Ctrl+V", "Zelkor_Paste_Ctrl_callback", false, false},
        {10, separator, "", "", "", false, false},
        {11, item, "全选控件", "Ctrl+A", "Zelkor_Check_all_Ctrls_eventcallback", false, false},
        {12, item, "退出全选", "Ctrl+R", "Zelkor_Exit_Check_all_Ctrls_eventcallback", false, false},
        {13, separator, "", "", "", false, false},
        {14, item, "关闭文件", "", "Zelkor_CloseFile_Callback", false, false},
        {15, item, "退出程序", "Ctrl+Q", "file_menu_callback", true, false},
        {16, menu, "编辑", "", "", false, false},
        {17, item, "重整形程序", "", "ReArrangeProgrammeCallBack", false, false},
        {18, menu, "编译", "", "", false, false},
        {19, item, "设置KEIL的安装目录", "Ctrl+K", "zelkor_build_keil_callback", true, false},
        {20, item, "产生机器码HEX文件", "Ctrl+B", "zelkor_genarate_hex_callback", true, false},
        {21, menu, "工具", "", "", false, false},
        {22, item, "显示自定义控件面板", "", "zelkor_customize_callback", false, true},
        {23, item, "显示程序面板", "Ctrl+E", "show_programe_panelcallback", false, false},
        {24, item, "显示控件面板", "Ctrl+D", "zelkor_display_controlpanel_menu_callback", true, false},
        {25, item, "串口调试助手", "", "zelkor_show_com_assistant_callback", true, false},
        {26, separator, "", "", "", false, false},
        {27, item, "实时聊天系统", "Ctrl+T", "", true, true},
        {28, item, "zelkor论坛交流", "Ctrl+F", "zelkor_bbs_menu_callback", true, false},
        {29, item, "虚拟仪器电子商务", "Ctrl+M", "zelkor_b2b_menu_callback", true, false},
        {30, separator, "", "", "", false, false},
        {31, item, "更换皮肤", "Ctrl+I", "zelkor_change_skin_callback", true, false},
        {32, separator, "", "", "", false, false},
        {33, item, "显示参数配置图面板", "", "zelkor_display_panel_pic_callback", false, false},
        {34, item, "显示语法配对结构面板", "Ctrl+P", "Zelkor_Programme_Struct_Edit_callback", false, false},
        {35, menu, "帮助", "", "", false, false},
        {36, item, "brivale在线帮助", "Ctrl+H", "cp_online_help_callback", true, false},
        {37, item, "关于BRIVALE", "", "zelkor_about_brivale_callback", true, false},
    };
    const int fronpan = panel_handle(FRONPAN);
    const int progpan = panel_handle(progpan_id);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        rt_test::MenuItemRecord shown;
        ASSERT_TRUE(rt_test::menuItem(fronpan, row.id, shown));
        EXPECT_EQ(shown.separator, row.kind == separator);
        if (row.kind == separator) continue;
        EXPECT_EQ(shown.label, row.text);
        EXPECT_EQ(shown.shortcut, row.key);
        EXPECT_EQ(shown.dimmed, row.dimmed);
        if (row.kind == menu) continue;
        EXPECT_EQ(shown.command, row.command);
        EXPECT_EQ(shown.imageShown, row.bitmap) << shown.image;

        // The library editor's bar: the same texts; only four commands, and the program's dimmed.
        rt_test::MenuItemRecord editor;
        ASSERT_TRUE(rt_test::menuItem(progpan, row.id, editor));
        EXPECT_EQ(editor.label, row.text);
        const bool bound = row.id == 14 || row.id == 15 || row.id == 17 || row.id == 23;
        EXPECT_EQ(!editor.command.empty(), bound) << editor.command;
        if (bound) {
            EXPECT_EQ(editor.command, row.command);
        }
        const bool dimmed = (row.id >= 3 && row.id <= 12) || row.id == 20 || row.id == 22 || row.id == 27;
        EXPECT_EQ(editor.dimmed, dimmed);
    }
    rt_test::MenuItemRecord none;
    EXPECT_FALSE(rt_test::menuItem(fronpan, 38, none));

    struct Button {
        int item;
        const char *tooltip, *bitmap;
    } buttons[] = {
        {3, "打开brivale文件*.vlx", "icons/open.bmp"},
        {4, "新建brivale文件*.vlx", "icons/NEW.bmp"},
        {5, "保存文件", "icons/save.bmp"},
        {20, "产生brivale机器码文件*.hex", "icons/brivale_generate_hex.bmp"},
        {19, "指定brivale系统编译器KEIL的安装位置", "icons/zelkor_keil.bmp"},
        {36, "显示brivale系统帮助信息", "icons/HelpNormal.bmp"},
        {15, "退出brivale系统", "icons/brivale_exit.bmp"},
        {25, "打开串口调试助手", "icons/max_ports.bmp"},
        {24, "显示控件面板", "icons/control_panel.bmp"},
        {29, "虚拟仪器电子商务平台", "icons/zelkor_b2b.bmp"},
        {28, "zelkor虚拟仪器论坛", "icons/zelkor_bbs_communication.bmp"},
        {31, "更换皮肤", "icons/mac.bmp"},
    };
    ASSERT_EQ(rt_test::toolbarButtons(program_toolbar), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i + 1);
        rt_test::ToolbarButtonRecord shown;
        ASSERT_TRUE(rt_test::toolbarButton(program_toolbar, i + 1, shown));
        EXPECT_EQ(shown.menuItem, buttons[i].item);
        EXPECT_EQ(shown.tooltip, buttons[i].tooltip);
        EXPECT_EQ(shown.image, buttons[i].bitmap);
        EXPECT_TRUE(shown.imageShown);
    }
}

// ---- quit and exit --------------------------------------------------------------------------------

TEST_F(ProgramTest, QuitWithoutProjectEndsAtOnce)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(rt_test::click(panel_handle(FRONPAN), QUIT));
    EXPECT_TRUE(rt_test::popups().empty());
    EXPECT_TRUE(loopEnds());
}

TEST_F(ProgramTest, ArmedDeleteOrInsertHoldsQuitAndClose)
{
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    int fronpan = panel_handle(FRONPAN);
    for (int *flag : {&mode_insert_flag, &mode_delete_flag}) {
        *flag = 1;
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(fronpan, QUIT));
        EXPECT_EQ(lastPopup()->text, "您好！请完成删除或插入操作后再退出！");
        EXPECT_EQ(lastPopup()->title, "删除或插入工作未完成提示信息");
        EXPECT_FALSE(loopEnds());
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::chooseMenuItem(fronpan, MENUBAR_ZelkorCloseFile));
        EXPECT_EQ(lastPopup()->text, "您好！请完成删除或插入操作后再关闭！");
        EXPECT_STREQ(project_path, project.c_str());
        EXPECT_EQ(panel_handle(FRONPAN), fronpan);
        *flag = 0;
    }
}

TEST_F(ProgramTest, ExitAsksToSaveAndWritesOnlyOnYes)
{
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    std::string before = readBytes(project);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    ASSERT_STREQ(project_path, project.c_str());

    int fronpan = panel_handle(FRONPAN);
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    ASSERT_EQ(ctrlInt(fronpan, TEXTBOX_EXPLAINATION, ATTR_VISIBLE), 1);
    ASSERT_TRUE(rt_test::typeText(fronpan, TEXTBOX_EXPLAINATION, "流水灯程序"));

    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(fronpan, MENUBAR_exit));
    ASSERT_NE(lastPopup(), nullptr);
    EXPECT_EQ(lastPopup()->text, "您好！程序已改变，退出前需要保存吗？");
    EXPECT_EQ(lastPopup()->title, "保存提示信息");
    EXPECT_TRUE(loopEnds());
    EXPECT_EQ(readBytes(project), before);

    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::pressToolbarButton(program_toolbar, 7));
    EXPECT_TRUE(loopEnds());
    EXPECT_EQ(readItem(project, "zelkor_programme_explaination", "zelkor_programme_explaination_text"), "流水灯程序");
    EXPECT_EQ(readItem(project, "Zelkor_FileSystemVerion", "FileSystemVerion"), "1");
    EXPECT_EQ(readItem(project, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"), "3");
}

TEST_F(ProgramTest, SaveWritesTheProjectBackByteForByte)
{
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    std::string before = readBytes(project);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    fs::remove(project);
    ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+S"));
    EXPECT_EQ(readBytes(project), before);
}

// ---- two windows on one project file -----------------------------------------------------------------

// Another window saved the file (a new file in its place) or another program edited it in place
// after this window opened it: every command that writes the project asks first, and No leaves
// the file as the other one wrote it, with this window's work still open.
TEST_F(ProgramTest, AProjectFileChangedElsewhereIsOverwrittenOnlyOnYes)
{
    const std::string overwrite = "您好！程序文件已被其他窗口或程序修改过，保存将覆盖这些修改！确定要覆盖吗？";
    auto saved_by_another_window = [this](const fs::path &path) { writeProject(path.filename().string(), {three_blocks[0]}); };
    auto edited_in_place = [](const fs::path &path) { std::ofstream(path, std::ios::app) << "\r\n"; };
    struct Case {
        const char *what;
        std::function<void(const fs::path &)> change;
        int menu_item;
        const char *asks_first;  // the command's own question, answered Yes
        bool ends;               // the command ends the program once written
    };
    const Case cases[] = {
        {"save after another window's save", saved_by_another_window, MENUBAR_save, nullptr, false},
        {"save after an edit in place", edited_in_place, MENUBAR_save, nullptr, false},
        {"copy of blocks, which saves first", saved_by_another_window, MENUBAR_copy_items, nullptr, false},
        {"close", saved_by_another_window, MENUBAR_ZelkorCloseFile, "您好！程序已改变，关闭前需要保存吗？", false},
        {"quit", saved_by_another_window, MENUBAR_exit, "您好！程序已改变，退出前需要保存吗？", true},
    };
    const fs::path clipboard = programDir() / "clipboard.dat";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path project = writeProject("shared.vlx", three_blocks);
        ASSERT_TRUE(startProgram());
        openThroughMenu(project);
        fs::remove(clipboard);
        c.change(project);
        const std::string theirs = readBytes(project);
        const int fronpan = panel_handle(FRONPAN);
        if (c.menu_item == MENUBAR_copy_items) {
            ASSERT_TRUE(rt_test::tickListLine(fronpan, LISTBOX_CTRLS, 0));
        }

        if (c.asks_first) rt_test::answerMessageBox(IDYES);
        rt_test::answerMessageBox(IDNO);
        // A copy then says that nothing was copied.
        if (c.menu_item == MENUBAR_copy_items) rt_test::answerMessageBox(IDOK);
        const std::size_t question = rt_test::popups().size() + (c.asks_first ? 1 : 0);
        ASSERT_TRUE(rt_test::chooseMenuItem(fronpan, c.menu_item));
        ASSERT_GT(rt_test::popups().size(), question);
        EXPECT_EQ(rt_test::popups()[question].text, overwrite);
        EXPECT_EQ(rt_test::popups()[question].title, "保存提示信息");
        EXPECT_EQ(rt_test::popups()[question].style, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING));
        EXPECT_EQ(rt_test::popups().size(), question + (c.menu_item == MENUBAR_copy_items ? 2 : 1));
        EXPECT_EQ(readBytes(project), theirs);
        EXPECT_STREQ(project_path, project.c_str());
        EXPECT_FALSE(fs::exists(clipboard));
        if (c.ends) {
            EXPECT_FALSE(loopEnds());
        }

        if (c.asks_first) rt_test::answerMessageBox(IDYES);
        rt_test::answerMessageBox(IDYES);
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), c.menu_item));
        EXPECT_EQ(readItem(project, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"), "3");
        EXPECT_EQ(fs::exists(clipboard), c.menu_item == MENUBAR_copy_items);
        if (c.ends) {
            EXPECT_TRUE(loopEnds());
        }
        // Written by this window now: the next save asks nothing (no answer is queued).
        if (project_path[0] != '\0') {
            ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+S"));
        }
        EXPECT_EQ(rt_test::pendingAnswers(), 0);
        endProgram();
        rt_test::clearRecords();
    }
}

// The open project file is held with a shared lock, as any other instance of the program would
// hold it: a file another instance has open (here, opened a second time through the hand-off of
// Ctrl+O) is opened again only when the user says so.
TEST_F(ProgramTest, OpeningAProjectOpenInAnotherInstanceAsksFirst)
{
    const std::string open_twice =
        "您好！此文件已在另一个brivale窗口中打开，两个窗口分别保存时会互相覆盖对方的修改！确定要再次打开吗？";
    auto held_elsewhere = [](const fs::path &path) {
        const int probe = ::open(path.c_str(), O_RDONLY);
        const bool held = ::flock(probe, LOCK_EX | LOCK_NB) != 0;
        ::close(probe);
        return held;
    };
    fs::path project = writeProject("shared.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    EXPECT_TRUE(held_elsewhere(project));
    ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+S"));
    EXPECT_TRUE(held_elsewhere(project)) << "the file written in the old one's place is held too";
    // Ctrl+O of the file open here hands it to a second instance.
    openThroughMenu(project);
    ASSERT_EQ(rt_test::opened().size(), 1u);

    // The first instance keeps running while the second starts (this process plays both: the
    // first one's lock stays with a descriptor of its own).
    const int first = ::open(project.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(first, LOCK_SH | LOCK_NB), 0);
    endProgram();
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(startProgram());
    ASSERT_NE(lastPopup(), nullptr);
    EXPECT_EQ(lastPopup()->text, open_twice);
    EXPECT_EQ(lastPopup()->title, "文件打开提示");
    EXPECT_EQ(lastPopup()->style, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(project_path[0], '\0');
    EXPECT_EQ(project_store, nullptr);

    // Yes opens it; closed, it is held no more.
    rt_test::clearRecords();
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, project.string());
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_open));
    EXPECT_EQ(lastPopup()->text, open_twice);
    EXPECT_STREQ(project_path, project.c_str());
    ::close(first);
    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    EXPECT_FALSE(held_elsewhere(project));
    EXPECT_EQ(rt_test::pendingAnswers(), 0);
}

// Two windows with one project open save it within the same moment, round after round: the
// second save waits for the first and asks before overwriting it (answered No here), so one
// window's work is in the file and the other window knows it is not. Before, both wrote unasked
// and the first save was gone.
TEST_F(ProgramTest, TwoSavesOfOneProjectAtOnceAskBeforeTheSecondOverwritesTheFirst)
{
    std::vector<FixtureBlock> blocks;
    for (int i = 0; i < 3000; ++i) blocks.push_back({"25", "own code", "第" + std::to_string(i) + "块", std::to_string(16 + i)});
    const fs::path meeting = work / "meeting";
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const fs::path project = writeProject("shared.vlx", blocks);
        fs::remove_all(meeting);
        fs::create_directory(meeting);
        test_child::Child a("save-at-once", {programDir().string(), project.string(), meeting.string(), "A"});
        test_child::Child b("save-at-once", {programDir().string(), project.string(), meeting.string(), "B"});
        ASSERT_TRUE(startedAndReady(a, meeting / "ready.A"));
        ASSERT_TRUE(startedAndReady(b, meeting / "ready.B"));
        std::ofstream(meeting / "go").close();
        const int saved_a = a.wait(), saved_b = b.wait();
        ASSERT_EQ(std::min(saved_a, saved_b), 0) << "one saves unasked";
        ASSERT_EQ(std::max(saved_a, saved_b), 1) << "the other asks before overwriting it";
        EXPECT_EQ(readItem(project, "zelkor_programme_explaination", "zelkor_programme_explaination_text"),
                  saved_a == 0 ? "A" : "B");
        EXPECT_EQ(readItem(project, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"), "3000");
    }
}

TEST_F(ProgramTest, FailedSaveOnQuitTellsTheUserAndKeepsRunning)
{
    fs::create_directories(work / "gone");
    fs::path project = writeProject("gone/zelkor.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    fs::remove_all(work / "gone");

    rt_test::clearRecords();
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(panel_handle(FRONPAN), QUIT));
    ASSERT_EQ(rt_test::popups().size(), 2u);
    EXPECT_EQ(rt_test::popups()[1].title, "保存提示信息");
    EXPECT_NE(rt_test::popups()[1].text.find("保存失败"), std::string::npos);
    EXPECT_FALSE(loopEnds());
    EXPECT_STREQ(project_path, project.c_str());
}

// Saves cut off on a file system that keeps no extended attributes (a vfat stick, here a ramfs):
// each leaves its temporary, vouched for by a mark file beside it, and the next save removes both.
// Before, every cut-off save left one more, until no temporary name was free.
TEST_F(ProgramTest, SavesCutOffOnAFileSystemWithoutExtendedAttributesLeaveNothingBehind)
{
    const fs::path stick = work / "stick";
    fs::create_directory(stick);
    if (::mount("ramfs", stick.c_str(), "ramfs", 0, nullptr) != 0)
        GTEST_SKIP() << "no file system without extended attributes can be mounted here (needs root)";
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{stick};
    fs::path project = writeProject("stick/p.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    const auto names = [&] {
        std::vector<std::string> all;
        for (const auto &e : fs::directory_iterator(stick)) all.push_back(e.path().filename().string());
        std::sort(all.begin(), all.end());
        return all;
    };
    for (int cut = 0; cut < 5; ++cut) {
        // Another instance with the project open; its save dies writing its temporary.
        test_child::Child saver("save-cut-off", {programDir().string(), project.string()});
        int signal = 0;
        ASSERT_EQ(saver.wait(&signal), -1);
        ASSERT_EQ(signal, SIGXFSZ);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"ini$$0.TMP", "ini$$0.TMP.brivale", "p.vlx"}));
    ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+S"));
    EXPECT_EQ(names(), std::vector<std::string>{"p.vlx"});
    EXPECT_EQ(readItem(project, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"), "3");
}

// Every temporary name taken by files the store cannot prove its own: the save says so, and the
// project file and those files stay as they were.
TEST_F(ProgramTest, ASaveWithNoFreeTemporaryNameSaysSo)
{
    fs::path project = writeProject("p.vlx", three_blocks);
    const std::string before = readBytes(project);
    for (int n = 0; n < 1000; ++n) std::ofstream(work / ("ini$$" + std::to_string(n) + ".TMP")) << "kept";
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+S"));
    ASSERT_NE(lastPopup(), nullptr);
    EXPECT_EQ(lastPopup()->text, "您好！程序文件保存失败：程序文件所在的文件夹中临时文件名ini$$0.TMP至ini$$999.TMP都已被其他文件占用，"
                                 "请删除其中不需要的文件后再试！");
    EXPECT_EQ(lastPopup()->title, "保存提示信息");
    EXPECT_EQ(rt_test::pendingAnswers(), 0);
    EXPECT_EQ(readBytes(project), before);
    EXPECT_EQ(readBytes(work / "ini$$999.TMP"), "kept");
}

// A project opened through a link is saved into the file the link leads to; the link stays.
TEST_F(ProgramTest, SaveThroughALinkWritesTheLinkedFile)
{
    fs::create_directories(work / "real");
    fs::path real = writeProject("real/zelkor.vlx", three_blocks);
    fs::path link = work / "link.vlx";
    fs::create_symlink(real, link);
    ASSERT_TRUE(startProgram());
    openThroughMenu(link);
    ASSERT_TRUE(rt_test::click(panel_handle(FRONPAN), BTN_EXPALINATION));
    ASSERT_TRUE(rt_test::typeText(panel_handle(FRONPAN), TEXTBOX_EXPLAINATION, "经链接保存"));
    ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+S"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readItem(real, "zelkor_programme_explaination", "zelkor_programme_explaination_text"), "经链接保存");
}

// ---- close, save as, new ----------------------------------------------------------------------------

TEST_F(ProgramTest, CloseAsksAndReloadsTheProgramPanel)
{
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    std::string before = readBytes(project);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    int old_panel = panel_handle(FRONPAN);
    ASSERT_TRUE(rt_test::click(old_panel, BTN_EXPALINATION));
    ASSERT_TRUE(rt_test::typeText(old_panel, TEXTBOX_EXPLAINATION, "关闭前"));

    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(old_panel, MENUBAR_ZelkorCloseFile));
    EXPECT_EQ(lastPopup()->text, "您好！程序已改变，关闭前需要保存吗？");
    EXPECT_EQ(readBytes(project), before);
    EXPECT_EQ(project_path[0], '\0');
    EXPECT_EQ(project_store, nullptr);
    EXPECT_EQ(next_block_top, 50);
    EXPECT_EQ(block_left, 250);
    int new_panel = panel_handle(FRONPAN);
    EXPECT_NE(new_panel, old_panel);
    EXPECT_EQ(panelInt(new_panel, ATTR_PANEL_VISIBLE), 1);
    EXPECT_EQ(ctrlInt(new_panel, TIMER_AD, ATTR_ENABLED), 1);
    // The re-loaded panel works: its toolbar and menus reach the commands.
    EXPECT_TRUE(rt_test::pressToolbarButton(program_toolbar, 9));

    // Close with no project: no question.
    std::size_t shown = rt_test::popups().size();
    ASSERT_TRUE(rt_test::chooseMenuItem(new_panel, MENUBAR_ZelkorCloseFile));
    EXPECT_EQ(rt_test::popups().size(), shown);

    openThroughMenu(project);
    ASSERT_TRUE(rt_test::click(panel_handle(FRONPAN), BTN_EXPALINATION));
    ASSERT_TRUE(rt_test::typeText(panel_handle(FRONPAN), TEXTBOX_EXPLAINATION, "保存后关闭"));
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    EXPECT_EQ(readItem(project, "zelkor_programme_explaination", "zelkor_programme_explaination_text"), "保存后关闭");
    EXPECT_EQ(project_path[0], '\0');
}

// The program list and the column are on screen once the loop has run after a close and the same
// project opened again.
TEST_F(ProgramTest, TheProgramListIsOnScreenAfterCloseAndReopen)
{
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    rt_test::processEvents();
    EXPECT_TRUE(rt_test::showsAsDrawn(panel_handle(FRONPAN), LISTBOX_CTRLS)) << "opened";
    ASSERT_TRUE(rt_test::click(panel_handle(FRONPAN), BTN_EXPALINATION));
    ASSERT_TRUE(rt_test::typeText(panel_handle(FRONPAN), TEXTBOX_EXPLAINATION, "改过"));
    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    rt_test::processEvents();
    EXPECT_TRUE(rt_test::showsAsDrawn(panel_handle(FRONPAN), LISTBOX_CTRLS)) << "closed";

    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, project.string());
    ASSERT_TRUE(rt_test::pressKeys(panel_handle(FRONPAN), BTN_EXPALINATION, "Ctrl+O"));
    int lines = 0;
    GetNumListItems(panel_handle(FRONPAN), LISTBOX_CTRLS, &lines);
    EXPECT_EQ(lines, 3);
    EXPECT_TRUE(rt_test::showsAsDrawn(panel_handle(FRONPAN), LISTBOX_CTRLS)) << "opened again";
}

TEST_F(ProgramTest, FailedSaveOnCloseKeepsTheProjectOpen)
{
    fs::create_directories(work / "gone");
    fs::path project = writeProject("gone/zelkor.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    int panel = panel_handle(FRONPAN);
    fs::remove_all(work / "gone");
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel, MENUBAR_ZelkorCloseFile));
    EXPECT_NE(lastPopup()->text.find("保存失败"), std::string::npos);
    EXPECT_STREQ(project_path, project.c_str());
    EXPECT_NE(project_store, nullptr);
    EXPECT_EQ(panel_handle(FRONPAN), panel);
}

TEST_F(ProgramTest, SaveAsWritesUnderTheNewPathAndRenamesTheTitle)
{
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    std::string before = readBytes(project);
    const std::string otherPath = (work / "流水灯.vlx").string();  // GBK, as the program holds it
    fs::path other = fsname::path(otherPath);                       // the name on disk, UTF-8
    { std::ofstream(other) << "old contents"; }
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);

    // The file is there: replaced only on Yes.
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, otherPath);
    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_saveas));
    EXPECT_EQ(rt_test::popups().end()[-2].title, "Save file");
    EXPECT_EQ(lastPopup()->text, "您好！此文件已存在，确定要替换吗？");
    EXPECT_EQ(lastPopup()->title, "保存提示信息");
    EXPECT_EQ(lastPopup()->style, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(readBytes(otherPath), "old contents");
    EXPECT_STREQ(project_path, project.c_str());
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, otherPath);
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_saveas));
    EXPECT_EQ(readBytes(otherPath), before);
    EXPECT_STREQ(project_path, otherPath.c_str());
    EXPECT_EQ(title(panel_handle(FRONPAN)), "流水灯.vlx--brivale图形化单片机编程系统");

    // A folder that does not exist: the message, and the project stays where it was.
    rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, (work / "missing" / "x.vlx").string());
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_saveas));
    EXPECT_NE(lastPopup()->text.find("保存失败"), std::string::npos);
    EXPECT_STREQ(project_path, otherPath.c_str());
}

// Save as onto a file another instance has open says so before replacing it; onto the project's
// own file it is a save, with no question.
TEST_F(ProgramTest, SaveAsOntoAFileOpenInAnotherInstanceSaysSo)
{
    fs::path project = writeProject("mine.vlx", three_blocks);
    fs::path theirs = writeProject("theirs.vlx", {three_blocks[0]});
    const std::string held_bytes = readBytes(theirs);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    // The other instance's shared lock, on a descriptor of its own.
    const int other = ::open(theirs.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(other, LOCK_SH | LOCK_NB), 0);

    const std::string held =
        "您好！此文件已在另一个brivale窗口中打开，替换后两个窗口分别保存时会互相覆盖对方的修改！确定要替换吗？";
    rt_test::clearRecords();
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, theirs.string());
    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_saveas));
    ASSERT_EQ(rt_test::popups().size(), 2u);
    EXPECT_EQ(rt_test::popups()[1].text, held);
    EXPECT_EQ(rt_test::popups()[1].style, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(readBytes(theirs), held_bytes);
    EXPECT_STREQ(project_path, project.c_str());

    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, theirs.string());
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_saveas));
    EXPECT_EQ(lastPopup()->text, held);
    EXPECT_EQ(readItem(theirs, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key"), "3");
    EXPECT_STREQ(project_path, theirs.c_str());
    ::close(other);

    // Its own file, held by this instance alone: no question.
    rt_test::clearRecords();
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, theirs.string());
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_saveas));
    EXPECT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::pendingAnswers(), 0);
}

TEST_F(ProgramTest, NewStartsAnotherInstance)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(rt_test::pressToolbarButton(program_toolbar, 2));
    ASSERT_EQ(rt_test::opened().size(), 1u);
    EXPECT_EQ(fs::path(rt_test::opened()[0].path).parent_path(), programDir());
    EXPECT_NE(rt_test::opened()[0].path.find("brivale"), std::string::npos);
}

// ---- open and the hand-off ----------------------------------------------------------------------------

TEST_F(ProgramTest, BadFilesAreRefusedAndLeaveNoProject)
{
    struct Case {
        const char *what;
        std::function<fs::path()> make;
        const char *caption;
    };
    auto raw = [this](const char *name, const std::string &bytes) {
        fs::path path = work / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    std::vector<Case> cases = {
        {"empty file", [&] { return raw("empty.vlx", ""); }, "文件升级提示"},
        {"text file", [&] { return raw("notes.vlx", "just some notes\nnothing else\n"); }, "文件升级提示"},
        {"binary garbage", [&] { return raw("bin.vlx", std::string("\x7f" "ELF\x02\x01\x01\0\0\0[\xff\xfe]\n\0\0\x01", 19)); },
         nullptr},
        {"no version mark", [&] { return writeProject("old.vlx", three_blocks, false); }, "文件升级提示"},
        {"truncated", [&] {
             fs::path full = writeProject("full.vlx", three_blocks);
             std::string bytes = readBytes(full);
             return raw("cut.vlx", bytes.substr(0, bytes.size() * 2 / 3));
         }, nullptr},
        // What the upgrader made of a project cut among its block sections: marked, but no count.
        {"blocks without a count", [&] {
             fs::path path = writeProject("uncounted.vlx", three_blocks);
             IniText store = Ini_New(1);
             EXPECT_EQ(Ini_ReadFromFile(store, path.c_str()), 0);
             Zelkor_delete_section_Ini(store, ini_shift_0, ini_shift_1, "", "zelkor_ctrl_numbers_section", "");
             EXPECT_EQ(Ini_WriteToFile(store, path.c_str()), 0);
             Ini_Dispose(store);
             return path;
         }, "文件打开提示"},
    };
    ASSERT_TRUE(startProgram());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fs::path path = c.make();
        rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, path.string());
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_open));
        ASSERT_NE(lastPopup(), nullptr);
        if (c.caption) {
            EXPECT_EQ(lastPopup()->title, c.caption);
        }
        EXPECT_EQ(rt_test::pendingAnswers(), 0);
        EXPECT_EQ(project_path[0], '\0');
        EXPECT_EQ(project_store, nullptr);
        rt_test::clearRecords();
    }
}

// A chosen path longer than the project path holds is said to be too long: never a damaged file,
// never silence, and never handed to a second instance or saved under a cut name.
TEST_F(ProgramTest, PathsTooLongForAProjectAreToldSo)
{
    const std::string too_long = "您好！文件路径太长，请选择一个较短的路径！";
    auto path_of = [this](std::size_t bytes) {
        std::string folder = work.string() + "/";
        return folder + std::string(bytes - folder.size() - 4, 'a') + ".vlx";
    };
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    for (std::size_t bytes : {std::size_t{500}, std::size_t{999}, std::size_t{1000}, std::size_t{1023}}) {
        SCOPED_TRACE(bytes);
        const std::string chosen = path_of(bytes);
        ASSERT_EQ(chosen.size(), bytes);

        // Nothing open: the open is refused.
        rt_test::clearRecords();
        rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, chosen);
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_open));
        ASSERT_NE(lastPopup(), nullptr);
        EXPECT_EQ(lastPopup()->text, too_long);
        EXPECT_EQ(lastPopup()->title, "文件打开提示");
        EXPECT_EQ(project_path[0], '\0');

        // A project open: no hand-off, no second instance; save as keeps the project where it is.
        openThroughMenu(project);
        rt_test::clearRecords();
        rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, chosen);
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_open));
        EXPECT_EQ(lastPopup()->text, too_long);
        EXPECT_TRUE(rt_test::opened().empty());
        bool handed = true;
        readItem(programDir() / "zelkor.dat", "zelkor_section_file_open", "zelkor_key_file_open", &handed);
        EXPECT_FALSE(handed);

        rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, chosen);
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_saveas));
        EXPECT_EQ(lastPopup()->text, too_long);
        EXPECT_EQ(lastPopup()->title, "保存提示信息");
        EXPECT_STREQ(project_path, project.c_str());
        EXPECT_EQ(rt_test::pendingAnswers(), 0);

        rt_test::answerMessageBox(IDNO);
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    }
}

// Another instance's write of the settings file, as its compiler settings or hand-off make it.
void putInSettingsFile(const fs::path &settings, const char *section, const char *item, const std::string &value)
{
    IniText store = Ini_New(1);
    Ini_ReadFromFile(store, settings.c_str());  // none yet: an empty one
    ASSERT_EQ(Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section, item, value.c_str()), 0);
    ASSERT_EQ(Ini_WriteToFile(store, settings.c_str()), 0);
    Ini_Dispose(store);
}

// Compiler settings another instance saved after this one read the settings file survive this
// one's hand-off, and the next instance's removal of the hand-off entry; this one learns them.
TEST_F(ProgramTest, SettingsWritesKeepWhatAnotherInstanceWrote)
{
    fs::path first = writeProject("first.vlx", three_blocks);
    fs::path second = writeProject("second.vlx", {three_blocks[0]});
    const fs::path settings = programDir() / "zelkor.dat";
    ASSERT_TRUE(startProgram());
    openThroughMenu(first);
    putInSettingsFile(settings, "keil", "keil_directory", "/opt/其他/sdcc");
    putInSettingsFile(settings, "keil", "zelkor_compiler_type", "1");
    openThroughMenu(second);
    ASSERT_EQ(rt_test::opened().size(), 1u);
    EXPECT_EQ(readItem(settings, "zelkor_section_file_open", "zelkor_key_file_open"), second.string());
    EXPECT_EQ(readItem(settings, "keil", "keil_directory"), "/opt/其他/sdcc");
    EXPECT_EQ(readItem(settings, "keil", "zelkor_compiler_type"), "1");
    char held[MAX_PATHNAME_LEN] = "";
    int found = 0;
    Zelkor_read_file_Ini(settings_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "keil",
                         "keil_directory", &found, held, sizeof held);
    EXPECT_EQ(found, 1);
    EXPECT_STREQ(held, "/opt/其他/sdcc");

    endProgram();
    ASSERT_TRUE(startProgram());
    EXPECT_STREQ(project_path, second.c_str());
    bool handed = true;
    readItem(settings, "zelkor_section_file_open", "zelkor_key_file_open", &handed);
    EXPECT_FALSE(handed);
    EXPECT_EQ(readItem(settings, "keil", "keil_directory"), "/opt/其他/sdcc");
}

// Instances writing the settings file at the same moment, two at a time, round after round: each
// re-reads, merges and writes it while the other waits, so no change of either is lost.
TEST_F(ProgramTest, TwoInstancesWritingTheSettingsAtOnceLoseNoChange)
{
    const fs::path settings = programDir() / "zelkor.dat";
    constexpr int rounds = 150;
    test_child::Child first("settings-writer", {programDir().string(), "0", std::to_string(rounds)});
    test_child::Child second("settings-writer", {programDir().string(), "1", std::to_string(rounds)});
    EXPECT_EQ(first.wait(), 0) << "a write failed";
    EXPECT_EQ(second.wait(), 0) << "a write failed";
    int lost = 0;
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < rounds; ++i) {
            const std::string item = "w" + std::to_string(w) + "_" + std::to_string(i);
            if (readItem(settings, "race", item) != item) ++lost;
        }
    EXPECT_EQ(lost, 0);
}

// The settings writers' lock is the program's own: a local user who can read the program folder but
// not write its files locks what such a user can (the folder, the lock file when it may open it),
// and a settings write goes on at once. Before, the lock was taken on the folder, and the write
// waited ten seconds and said that zelkor.dat could not be written. Another instance writing the
// settings all the time a write waits is told as such, and the write is done once it has ended.
TEST_F(ProgramTest, TheSettingsLockIsHeldOnlyByWritersAndABusyOneIsToldAsBusy)
{
    const fs::path settings = programDir() / "zelkor.dat";
    const fs::path first = writeProject("first.vlx", three_blocks), second = writeProject("second.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(first);
    const fs::path shared = work / "shared";  // where the reader may say that it is ready
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all);
    const fs::path lock_file = programDir() / "brivale_instances.lock";
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "a lock file others may read, as made before" : "the lock file as made now");
        rt_test::clearRecords();
        if (older) fs::permissions(lock_file, fs::perms::group_read | fs::perms::others_read, fs::perm_options::add);
        const fs::path ready = shared / (older ? "older" : "now");
        test_child::Child reader("reader-locks", {programDir().string(), ready.string()});
        ASSERT_TRUE(startedAndReady(reader, ready));
        openThroughMenu(second);
        EXPECT_TRUE(rt_test::popups().size() == 1 && rt_test::popups()[0].api == "FileSelectPopup")
            << rt_test::popups().back().text;
        ASSERT_EQ(rt_test::opened().size(), 1u);
        EXPECT_EQ(readItem(settings, "zelkor_section_file_open", "zelkor_key_file_open"), second.string());
        EXPECT_EQ(fs::status(lock_file).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    }

    rt_test::clearRecords();
    fs::remove(settings);
    {
        const fs::path ready = work / "writer.ready";
        test_child::Child writer("settings-writing", {programDir().string(), ready.string()});
        ASSERT_TRUE(startedAndReady(writer, ready));
        rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, second.string());
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_open));
        ASSERT_NE(lastPopup(), nullptr);
        EXPECT_EQ(lastPopup()->text, "您好！另一个brivale窗口正在写入程序目录下的zelkor.dat文件，请稍后再试！");
        EXPECT_EQ(lastPopup()->title, "文件打开提示");
        EXPECT_TRUE(rt_test::opened().empty());
        EXPECT_FALSE(fs::exists(settings));
        EXPECT_EQ(rt_test::pendingAnswers(), 0);
    }
    openThroughMenu(second);
    EXPECT_EQ(rt_test::opened().size(), 1u);
    EXPECT_EQ(readItem(settings, "zelkor_section_file_open", "zelkor_key_file_open"), second.string());
}

// A full disk: the hand-off entry cannot be removed, so every later start would open the project
// again. The start says so, as the other failed settings writes do, and opens the project.
TEST_F(ProgramTest, AHandOffEntryThatCannotBeRemovedIsTold)
{
    fs::path project = writeProject("handed.vlx", three_blocks);
    const fs::path settings = programDir() / "zelkor.dat";
    fs::copy_file(fs::path(PROGRAM_DATA_DIR) / "zelkor.dat", settings);  // the shipped one, templates and all
    putInSettingsFile(settings, "zelkor_section_file_open", "zelkor_key_file_open", project.string());
    ASSERT_GT(fs::file_size(settings), 4096u);
    // No file may grow past 4 KB while the instance starts: the settings file cannot be written.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    rt_test::answerMessageBox(IDOK);
    const bool started_up = startProgram();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
    ASSERT_TRUE(started_up);
    ASSERT_NE(lastPopup(), nullptr);
    EXPECT_EQ(lastPopup()->text,
              "您好！无法删除程序目录下zelkor.dat文件中交给本窗口打开的文件记录，以后每次启动都会再次打开此文件，"
              "请检查zelkor.dat文件是否可以写入！");
    EXPECT_EQ(lastPopup()->title, "文件打开提示");
    EXPECT_EQ(rt_test::pendingAnswers(), 0);
    EXPECT_STREQ(project_path, project.c_str());
    bool handed = false;
    EXPECT_EQ(readItem(settings, "zelkor_section_file_open", "zelkor_key_file_open", &handed), project.string());
}

TEST_F(ProgramTest, OpenWhileAProjectIsOpenHandsTheFileToASecondInstance)
{
    fs::path first = writeProject("first.vlx", three_blocks);
    // The hand-off holds the path in GBK, as the program writes it: a Chinese name must open.
    fs::path second = writeProject("第二个程序.vlx", {three_blocks[0]});
    ASSERT_TRUE(startProgram());
    openThroughMenu(first);
    openThroughMenu(second);

    // This instance keeps its project; the settings file names the file; a new instance started.
    EXPECT_STREQ(project_path, first.c_str());
    fs::path settings = programDir() / "zelkor.dat";
    EXPECT_EQ(readItem(settings, "zelkor_section_file_open", "zelkor_key_file_open"), second.string());
    ASSERT_EQ(rt_test::opened().size(), 1u);
    EXPECT_EQ(fs::path(rt_test::opened()[0].path).parent_path(), programDir());
    EXPECT_NE(rt_test::opened()[0].path.find("brivale"), std::string::npos);
    // Nor does this instance keep the entry: its next write of the settings (compiler settings,
    // template editor) would hand the file over again at the next start.
    char held[MAX_PATHNAME_LEN] = "";
    int found_here = -1;
    Zelkor_read_file_Ini(settings_store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "",
                         "zelkor_section_file_open", "zelkor_key_file_open", &found_here, held, sizeof held);
    EXPECT_EQ(found_here, 0);

    // The second instance: its own start-up in this process.
    endProgram();
    ASSERT_TRUE(startProgram());
    EXPECT_STREQ(project_path, second.c_str());
    EXPECT_STREQ(selected_file_path, second.c_str());
    EXPECT_NE(project_store, nullptr);
    bool found = true;
    readItem(settings, "zelkor_section_file_open", "zelkor_key_file_open", &found);
    EXPECT_FALSE(found);

    // A third start finds no hand-off and opens nothing.
    endProgram();
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(project_path[0], '\0');
}

// A project handed over at start-up or chosen to open is read only when it is a regular file: a
// FIFO without a writer or an endless device held the program for good (each case runs in a child
// that an alarm ends), a folder holds nothing; each is refused as a missing file is. A file larger
// than any file of the format is refused as a damaged one, before it is read.
TEST_F(ProgramTest, HandedOverOrOpenedFilesThatCannotBeProjectsAreRefusedUnread)
{
    const fs::path fifo = work / "fifo.vlx", folder = work / "folder.vlx", huge = work / "huge.vlx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    std::ofstream(huge).close();
    fs::resize_file(huge, static_cast<std::uintmax_t>(zelkor_largest_file_size) + 1);  // sparse
    const std::string missing = "您好！此文件系统为旧系统，请先运行安装目录下面的升级程序进行升级！！";
    struct Case {
        const char *what;
        fs::path path;
        std::string text, title;
    } cases[] = {
        {"FIFO", fifo, missing, "文件升级提示"},
        {"endless device", "/dev/zero", missing, "文件升级提示"},
        {"folder", folder, missing, "文件升级提示"},
        {"one byte over the largest file of the format", huge,
         "您好！此文件已损坏或不是brivale程序文件，无法打开！\n" + huge.string(), "文件打开提示"},
    };
    const auto refused = [](const Case &c) {
        std::vector<rt_test::PopupRecord> popups;
        for (const auto &popup : rt_test::popups())
            if (popup.api == "MessageBoxA") popups.push_back(popup);
        const bool ok = project_path[0] == '\0' && project_store == nullptr && popups.size() == 1 &&
                        popups[0].text == c.text && popups[0].title == c.title && rt_test::pendingAnswers() == 0;
        if (!ok && !popups.empty()) std::fprintf(stderr, "%s\n", popups.back().text.c_str());
        std::fflush(nullptr);
        std::_Exit(ok ? 0 : 1);
    };
    const fs::path settings = programDir() / "zelkor.dat";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run-time has threads of its own
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Handed over by another instance through the settings file.
        EXPECT_EXIT(
            {
                alarm(30);
                IniText store = Ini_New(1);
                Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, "zelkor_section_file_open",
                               "zelkor_key_file_open", c.path.c_str());
                Ini_WriteToFile(store, settings.c_str());
                Ini_Dispose(store);
                rt_test::answerMessageBox(IDOK);
                if (startProgram()) refused(c);
                std::_Exit(2);
            },
            ::testing::ExitedWithCode(0), "");
        // Chosen in the open pop-up.
        EXPECT_EXIT(
            {
                alarm(30);
                if (!startProgram()) std::_Exit(2);
                rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, c.path.string());
                rt_test::answerMessageBox(IDOK);
                rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_open);
                refused(c);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The lock that tells other instances the project is open here is taken on whatever lies under the
// name once the file is read or written: a FIFO put there meanwhile does not hold the program.
TEST_F(ProgramTest, ClaimingTheProjectFileDoesNotWaitOnAFifo)
{
    const fs::path fifo = work / "swapped.vlx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(30);
            if (!startProgram()) std::_Exit(2);
            std::snprintf(project_path, sizeof project_path, "%s", fifo.c_str());
            remember_project_file();
            forget_project_file();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---- portals, skins, picture panel ----------------------------------------------------------------

TEST_F(ProgramTest, SkinCycleWritesTenBytesAndComesRound)
{
    const char *expected[] = {"belv.urf", "macosx.urf", "winmp.urf", "opusos.urf", "slate.urf", "spring.urf", ""};
    ASSERT_TRUE(startProgram());
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        if (round == 7) ASSERT_TRUE(rt_test::pressToolbarButton(program_toolbar, 12));
        else ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_CHANG_SKIN));
        std::string name = expected[round % 7];
        std::string bytes = name + std::string(10 - name.size(), '\0');
        EXPECT_EQ(readBytes(work / "skin.txt"), bytes);
    }
}

// skin.txt is the program's own file: Ctrl+I replaces whatever stands at the name, never writes
// into the file a link leads to and never waits on a FIFO; a name it cannot replace is told.
TEST_F(ProgramTest, TheSkinChangeReplacesSkinTxtByNameAndTellsWhenItCannot)
{
    const std::string first = std::string("belv.urf") + std::string(2, '\0');
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(30);
            if (::mkfifo("skin.txt", 0600) != 0 || !startProgram()) std::_Exit(2);
            rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_CHANG_SKIN);
            const bool ok = fs::is_regular_file(fs::symlink_status(work / "skin.txt")) &&
                            readBytes(work / "skin.txt") == first && rt_test::popups().empty();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    { std::ofstream(work / "notes.txt") << "the user's notes"; }
    fs::create_symlink(work / "notes.txt", work / "skin.txt");
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_CHANG_SKIN));
    EXPECT_EQ(readBytes(work / "notes.txt"), "the user's notes");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(work / "skin.txt")));
    EXPECT_EQ(readBytes(work / "skin.txt"), first);

    fs::remove(work / "skin.txt");
    fs::create_directory(work / "skin.txt");
    rt_test::clearRecords();
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_CHANG_SKIN));
    ASSERT_NE(lastPopup(), nullptr);
    EXPECT_EQ(lastPopup()->text,
              "您好！无法把所选的皮肤记入当前目录下的skin.txt文件，下次启动时不会使用此皮肤！请检查此文件是否可以写入。");
    EXPECT_EQ(lastPopup()->title, "更换皮肤提示");
    EXPECT_EQ(rt_test::pendingAnswers(), 0);
}

// zelkor.dat is the program's own file too: a settings write (here the hand-off of a second
// project) replaces a link at its name and leaves the user's file it led to as it was.
TEST_F(ProgramTest, ASettingsWriteReplacesALinkAtZelkorDat)
{
    fs::path first = writeProject("first.vlx", three_blocks);
    fs::path second = writeProject("second.vlx", {three_blocks[0]});
    const fs::path settings = programDir() / "zelkor.dat";
    { std::ofstream(work / "notes.txt") << "the user's notes"; }
    fs::create_symlink(work / "notes.txt", settings);
    ASSERT_TRUE(startProgram());
    openThroughMenu(first);
    openThroughMenu(second);
    ASSERT_EQ(rt_test::opened().size(), 1u);
    EXPECT_EQ(readBytes(work / "notes.txt"), "the user's notes");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(settings)));
    EXPECT_EQ(readItem(settings, "zelkor_section_file_open", "zelkor_key_file_open"), second.string());
}

// A skin named at start-up whose sizes no screen shows is refused with one message, and the program
// comes up in the plain look.
TEST_F(ProgramTest, AStartUpSkinWithLengthsNoScreenShowsIsRefusedOnce)
{
    const char *sheets[] = {"QWidget { min-width: 1000000px; }", "QWidget { padding: 2147483647px; }"};
    for (const char *sheet : sheets) {
        SCOPED_TRACE(sheet);
        std::ofstream(work / "huge.urf", std::ios::binary) << sheet;
        std::ofstream(work / "skin.txt", std::ios::binary) << std::string("huge.urf\0\0", 10);
        std::size_t before = rt_test::popups().size();
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(startProgram());
        ASSERT_EQ(rt_test::popups().size(), before + 1);
        EXPECT_EQ(lastPopup()->text, "您好！皮肤文件huge.urf太大或其中的尺寸超出屏幕所能显示的范围，无法使用，界面已恢复为无皮肤的样式！");
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
        EXPECT_GT(panelInt(panel_handle(FRONPAN), ATTR_PANEL_WIDTH), 0);
        endProgram();
    }
}

TEST_F(ProgramTest, BannerTurnsAPageEvery19Seconds)
{
    ASSERT_TRUE(startProgram());
    rt_test::advanceTimers(19.0);
    EXPECT_EQ(banner_page_counter, 1);
    rt_test::advanceTimers(38.0);
    EXPECT_EQ(banner_page_counter, 3);
    EXPECT_TRUE(rt_test::opened().empty());  // no address set: nothing fetched
}

TEST_F(ProgramTest, ScrollingKeepsTheFixedControlsInView)
{
    ASSERT_TRUE(startProgram());
    int fronpan = panel_handle(FRONPAN);
    int height = panelInt(fronpan, ATTR_PANEL_HEIGHT);
    place_fixed_controls_for_scroll(fronpan, 400);
    int b = 400 + height - 100;
    EXPECT_EQ(ctrlInt(fronpan, WEBBROWSER_AD, ATTR_TOP), b + 1);
    EXPECT_EQ(ctrlInt(fronpan, LISTBOX_CTRLS, ATTR_TOP), b - 314);
    EXPECT_EQ(ctrlInt(fronpan, TEXTBOX_EXPLAINATION, ATTR_TOP), b - 314);
    EXPECT_EQ(ctrlInt(fronpan, BTN_DECORATION, ATTR_TOP), b + 251);
}

TEST_F(ProgramTest, PictureAndStartPanelsShowAndHide)
{
    ASSERT_TRUE(startProgram());
    int pic = panel_handle(PANEL_PIC);
    ASSERT_TRUE(rt_test::click(pic, QUIT));
    EXPECT_EQ(panelInt(pic, ATTR_PANEL_VISIBLE), 0);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_DISPLAY_PIC));
    EXPECT_EQ(panelInt(pic, ATTR_PANEL_VISIBLE), 1);

    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_about_brivale));
    EXPECT_EQ(panelInt(panel_handle(PANEL_STAR), ATTR_PANEL_VISIBLE), 1);
    ASSERT_TRUE(rt_test::click(panel_handle(PANEL_STAR), PICTURE_START));
    EXPECT_EQ(panelInt(panel_handle(PANEL_STAR), ATTR_PANEL_VISIBLE), 0);

    ASSERT_TRUE(rt_test::pressToolbarButton(program_toolbar, 11));
    EXPECT_EQ(panelInt(panel_handle(PANEL_BBS), ATTR_PANEL_VISIBLE), 1);
    ASSERT_TRUE(rt_test::pressCloseBox(panel_handle(PANEL_BBS)));
    EXPECT_EQ(panelInt(panel_handle(PANEL_BBS), ATTR_PANEL_VISIBLE), 0);
}

// A port of this machine where nothing listens.
int closedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    if (s >= 0) ::close(s);
    return port;
}

// Dark pixels (words) the screen shows where the portal window's browser lies.
int browserTextOnScreen(int panel)
{
    const QImage shown = rt_test::shownOnScreen(panel, 2);
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 128;
    return dark;
}

// A portal window whose site cannot be reached (none is set, as shipped, or it does not answer)
// shows the browser's own page saying so: words on the screen, not an empty grey window. The
// engine draws only on a real display: this runs on an X server.
TEST_F(ProgramTest, APortalWindowWithoutANetworkShowsTheBrowsersErrorPage)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "the browser engine draws on X only";
    struct Way {
        const char *what;
        std::function<bool()> open;
        int panel_id;
    };
    const Way ways[] = {
        {"toolbar button 11, the forum", [] { return rt_test::pressToolbarButton(program_toolbar, 11); }, PANEL_BBS},
        {"toolbar button 10, the market", [] { return rt_test::pressToolbarButton(program_toolbar, 10); }, PANEL_B2B},
        {"menu item 29, the second site", [] { return rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_B2B); },
         PANEL_B2B},
    };
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort());
    for (const bool set : {false, true}) {
        if (set) {
            putInSettingsFile(programDir() / "zelkor.dat", portal_settings_section, portal_base_item, unreachable);
            putInSettingsFile(programDir() / "zelkor.dat", portal_settings_section, portal_second_home_item, unreachable + "/");
        }
        for (const Way &way : ways) {
            SCOPED_TRACE(std::string(way.what) + (set ? ", a site that does not answer" : ", no site set"));
            ASSERT_TRUE(startProgram());
            ASSERT_TRUE(way.open());
            const int panel = panel_handle(way.panel_id);
            QElapsedTimer clock;
            clock.start();
            int words = 0;
            while ((words = browserTextOnScreen(panel)) < 200 && clock.elapsed() < 30000) Delay(0.2);
            EXPECT_GE(words, 200) << "the portal window shows no words";
            endProgram();
        }
    }
}

// ---- further instances, the parameter picture, where file pop-ups start ----------------------------

namespace {

// Another process holding instance slots as running instances do, until it is ended.
struct OtherInstances {
    fs::path ready;
    test_child::Child holder;
    bool holding;
    OtherInstances(const fs::path &lock_file, const std::vector<int> &held_slots)
        : ready(lock_file.parent_path() / "slots.ready"), holder("other-instances", arguments(lock_file, held_slots)),
          holding(startedAndReady(holder, ready))
    {
    }
    ~OtherInstances() { fs::remove(ready); }
    std::vector<std::string> arguments(const fs::path &lock_file, const std::vector<int> &held_slots)
    {
        fs::remove(ready);
        std::vector<std::string> all{lock_file.string(), ready.string()};
        for (int slot : held_slots) all.push_back(std::to_string(slot));
        return all;
    }
};

struct Place {
    int top, left;
};

Place placeOf(int panel) { return {panelInt(panel, ATTR_PANEL_TOP), panelInt(panel, ATTR_PANEL_LEFT)}; }

// Where a window at `first` sits when moved by `step`, as far as the screen has room.
Place cascaded(int panel, Place first, int step)
{
    int top = 0, left = 0, height = 0, width = 0;
    GetPanelMonitorGeometry(panel, &top, &left, &height, &width);
    return {std::max(first.top, std::min(first.top + step, top + height - panelInt(panel, ATTR_PANEL_HEIGHT))),
            std::max(first.left, std::min(first.left + step, left + width - panelInt(panel, ATTR_PANEL_WIDTH)))};
}

}  // namespace

// An instance started while others run (Ctrl+O with a project open starts one) puts its windows a
// cascade step further for each instance before it, as far as the screen has room; an instance that
// ended leaves its place to the next one.
TEST_F(ProgramTest, AFurtherInstancesWindowsSitOffsetFromTheOthers)
{
    const fs::path lock_file = programDir() / "brivale_instances.lock";
    const int windows[] = {FRONPAN, controlpan_id, PANEL_PIC};
    ASSERT_TRUE(startProgram());
    std::vector<Place> unmoved, planned;  // as the first instance shows them; before they are shown
    for (int id : windows) unmoved.push_back(placeOf(panel_handle(id)));
    for (int id : {FRONPAN, controlpan_id}) {
        const int fresh = LoadPanel(0, "brivale.uir", id);
        planned.push_back(placeOf(fresh));
        DiscardPanel(fresh);
    }
    int top = 0, left = 0, height = 0, width = 0;
    ASSERT_EQ(GetPanelMonitorGeometry(panel_handle(PANEL_PIC), &top, &left, &height, &width), 0);
    planned.push_back({20, left + width - panelInt(panel_handle(PANEL_PIC), ATTR_PANEL_WIDTH)});
    // The library panel, loaded anew whenever it lists the libraries.
    ASSERT_TRUE(rt_test::click(panel_handle(controlpan_id), BTN_USER_LIB));
    const Place library_unmoved = placeOf(panel_handle(FUNC_PAN));
    const int fresh_library = LoadPanel(0, "brivale.uir", FUNC_PAN);
    const Place library_planned = placeOf(fresh_library);
    DiscardPanel(fresh_library);
    endProgram();

    struct Case {
        std::vector<int> held;
        int step;
    } cases[] = {
        {{0}, 30}, {{0, 1}, 60}, {{1}, 0}, {{0, 1, 2, 3, 4, 5, 6, 7}, 0}, {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 30},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.held));
        OtherInstances others(lock_file, c.held);
        ASSERT_TRUE(others.holding);
        ASSERT_TRUE(startProgram());
        for (std::size_t i = 0; i < std::size(windows); ++i) {
            const int panel = panel_handle(windows[i]);
            const Place expected = c.step == 0 ? unmoved[i] : cascaded(panel, planned[i], c.step);
            EXPECT_EQ(placeOf(panel).top, expected.top) << windows[i];
            EXPECT_EQ(placeOf(panel).left, expected.left) << windows[i];
        }
        // Whatever the screen's room, the main window and the palette do not cover the first ones.
        for (std::size_t i = 0; i < 2 && c.step > 0; ++i) {
            const Place now = placeOf(panel_handle(windows[i]));
            EXPECT_TRUE(now.top != unmoved[i].top || now.left != unmoved[i].left) << windows[i] << " sits on the first";
        }
        ASSERT_TRUE(rt_test::click(panel_handle(controlpan_id), BTN_USER_LIB));
        const int library = panel_handle(FUNC_PAN);
        const Place expected = c.step == 0 ? library_unmoved : cascaded(library, library_planned, c.step);
        EXPECT_EQ(placeOf(library).top, expected.top) << "library panel";
        EXPECT_EQ(placeOf(library).left, expected.left) << "library panel";
        if (c.step > 0) {
            EXPECT_TRUE(placeOf(library).top != library_unmoved.top || placeOf(library).left != library_unmoved.left)
                << "the library panel sits on the first instance's";
        }
        endProgram();
    }

    // The program panel, loaded again when a project is closed, keeps the place of its instance.
    OtherInstances others(lock_file, {0});
    ASSERT_TRUE(others.holding);
    ASSERT_TRUE(startProgram());
    const Place before = placeOf(panel_handle(FRONPAN));
    openThroughMenu(writeProject("cascade.vlx", three_blocks));
    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    EXPECT_EQ(placeOf(panel_handle(FRONPAN)).top, before.top);
    EXPECT_EQ(placeOf(panel_handle(FRONPAN)).left, before.left);

    // So does the library editor, loaded again for each new library.
    const int fresh_editor = LoadPanel(0, "brivale.uir", PROGPAN);
    const Place editor_planned = placeOf(fresh_editor);
    DiscardPanel(fresh_editor);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_show_programe_panel));
    rt_test::answerFileSelect(VAL_NO_FILE_SELECTED, "");
    ASSERT_TRUE(rt_test::click(panel_handle(PROGPAN), PROGPAN_BTN_NEW_CTRL_GROUP));
    const Place editor_expected = cascaded(panel_handle(PROGPAN), editor_planned, 30);
    EXPECT_EQ(placeOf(panel_handle(PROGPAN)).top, editor_expected.top) << "library editor";
    EXPECT_EQ(placeOf(panel_handle(PROGPAN)).left, editor_expected.left) << "library editor";
    show_programe_panelcallback(1, MENUBAR_show_programe_panel, nullptr, panel_handle(PROGPAN));
}

// However many instances run before it, a further instance's windows stay on the screen: each is
// moved right and down by its cascade step where the screen has room, and where it has not, by as
// much as it has: up to the screen's edge, never back and never beyond. Measured against the
// screen, so the steps must reach its edges.
TEST_F(ProgramTest, CascadedWindowsStopAtTheScreensEdge)
{
    const fs::path lock_file = programDir() / "brivale_instances.lock";
    const int windows[] = {FRONPAN, controlpan_id, PANEL_PIC};
    struct Box {
        int top, left, bottom, right;  // bottom and right: the first row and column past it
    };
    auto boxOf = [](int panel) {
        const int top = panelInt(panel, ATTR_PANEL_TOP), left = panelInt(panel, ATTR_PANEL_LEFT);
        return Box{top, left, top + panelInt(panel, ATTR_PANEL_HEIGHT), left + panelInt(panel, ATTR_PANEL_WIDTH)};
    };
    ASSERT_TRUE(startProgram());
    // Where the first instance puts each window before it is shown: the main window and the palette
    // where they are loaded, the picture at the screen's right.
    std::vector<Box> first;
    for (int id : {FRONPAN, controlpan_id}) {
        const int fresh = LoadPanel(0, "brivale.uir", id);
        first.push_back(boxOf(fresh));
        DiscardPanel(fresh);
    }
    first.push_back(boxOf(panel_handle(PANEL_PIC)));
    int top = 0, left = 0, height = 0, width = 0;
    ASSERT_EQ(GetPanelMonitorGeometry(panel_handle(FRONPAN), &top, &left, &height, &width), 0);
    const Box screen{top, left, top + height, left + width};
    endProgram();

    int held_back = 0;  // moves the screen's edge cut short
    std::vector<int> held;
    for (int before = 1; before <= 7; ++before) {
        held.push_back(before - 1);
        const int step = 30 * before;
        SCOPED_TRACE(step);
        OtherInstances others(lock_file, held);
        ASSERT_TRUE(others.holding);
        ASSERT_TRUE(startProgram());
        for (std::size_t i = 0; i < std::size(windows); ++i) {
            SCOPED_TRACE(windows[i]);
            const Box was = first[i], now = boxOf(panel_handle(windows[i]));
            struct Axis {
                const char *name;
                int moved, far_side_was, far_side, edge;
            } axes[] = {{"down", now.top - was.top, was.bottom, now.bottom, screen.bottom},
                        {"right", now.left - was.left, was.right, now.right, screen.right}};
            EXPECT_EQ(now.bottom - now.top, was.bottom - was.top);
            EXPECT_EQ(now.right - now.left, was.right - was.left);
            for (const Axis &a : axes) {
                SCOPED_TRACE(a.name);
                EXPECT_GE(a.moved, 0) << "moved back";
                EXPECT_LE(a.moved, step) << "moved past its step";
                if (a.far_side_was <= a.edge) {
                    EXPECT_LE(a.far_side, a.edge) << "moved off the screen";
                }
                if (a.moved < step) {
                    ++held_back;
                    // Short of its step only at the edge, or unmoved when it reached past the edge at first.
                    EXPECT_TRUE(a.far_side == a.edge || (a.moved == 0 && a.far_side_was >= a.edge))
                        << "stopped short of the edge at " << a.far_side << ", the edge at " << a.edge;
                }
            }
        }
        endProgram();
    }
    EXPECT_GT(held_back, 0) << "no step reached the screen's edge";
}

// The parameter picture shows nothing once the project is closed, and the block it shows is drawn
// again in the new look after a skin change (as a fresh look at the block draws it).
TEST_F(ProgramTest, TheParameterPictureIsClearedOnCloseAndRedrawnInANewSkin)
{
    fs::copy_file(fs::path(PROGRAM_DATA_DIR) / "belv.urf", work / "belv.urf");
    const fs::path project = writeProject("参数.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    const int pic = panel_handle(PANEL_PIC);
    const int if_block = blockButtonAt(1);
    ASSERT_GT(if_block, 0);
    ASSERT_TRUE(allOneColour(rt_test::grabControl(pic, PICTURE))) << "a picture before any block";
    SetActiveCtrl(panel_handle(FRONPAN), if_block);
    const QImage plain = rt_test::grabControl(pic, PICTURE);
    ASSERT_FALSE(allOneColour(plain)) << "the block's picture is not shown";

    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_CHANG_SKIN));
    ASSERT_EQ(readBytes(work / "skin.txt"), std::string("belv.urf\0\0", 10));
    rt_test::processEvents();
    const QImage redrawn = rt_test::grabControl(pic, PICTURE);
    last_focused_block = 0;
    SetActiveCtrl(panel_handle(FRONPAN), blockButtonAt(0));
    last_focused_block = 0;
    SetActiveCtrl(panel_handle(FRONPAN), if_block);
    const QImage fresh = rt_test::grabControl(pic, PICTURE);
    ASSERT_NE(fresh, plain) << "the skin does not change the picture at all";
    EXPECT_EQ(redrawn, fresh) << "the picture keeps the previous skin's colours";

    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    rt_test::processEvents();
    EXPECT_TRUE(allOneColour(rt_test::grabControl(pic, PICTURE))) << "the closed project's block still shows";

    // Opened again, its buttons may have the ids of the old ones: the first focus shows its block.
    openThroughMenu(project);
    SetActiveCtrl(panel_handle(FRONPAN), blockButtonAt(1));
    EXPECT_FALSE(allOneColour(rt_test::grabControl(pic, PICTURE)));
}

// A dialog wider than the parameter picture (the timer interrupt's, 520 pixels) is shown whole,
// made smaller: what the picture paints is the dialog's own picture scaled to fit, its left part
// (the interrupt time) included.
TEST_F(ProgramTest, TheParameterPictureShowsAWideDialogWhole)
{
    const fs::path project = writeProject("定时.vlx", {{"28", "timer interrupt start", "定时中断", "16"}});
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    const int pic = panel_handle(PANEL_PIC);
    const int dialog = panel_handle(PANEL_T_S);
    ASSERT_GT(panelInt(dialog, ATTR_PANEL_WIDTH), ctrlInt(pic, PICTURE, ATTR_WIDTH));
    SetCtrlVal(dialog, PANEL_T_S_STR_INT_TIME, 50000);
    SetActiveCtrl(panel_handle(FRONPAN), blockButtonAt(0));
    rt_test::processEvents();
    const QImage shown = rt_test::shownOnScreen(pic, PICTURE);
    ASSERT_FALSE(allOneColour(shown)) << "the block's picture is not shown";
    EXPECT_TRUE(rt_test::showsWholeScaled(shown, rt_test::grabControl(dialog, 0)));
}

// The pop-ups choosing a project to open and a HEX to write start in the open project's folder,
// else in the folder of the last file chosen in one of them; with neither, in the home folder.
TEST_F(ProgramTest, ProjectAndHexPopUpsStartInTheProjectsOrTheLastFolder)
{
    fs::create_directories(fsname::path((work / "工程甲").string()));  // GBK names, as the program holds them
    fs::create_directories(fsname::path((work / "工程乙").string()));
    const fs::path first = writeProject("工程甲/甲.vlx", three_blocks);
    const fs::path second = writeProject("工程乙/乙.vlx", three_blocks);
    auto startedIn = [] {
        const rt_test::PopupRecord *shown = lastPopup();
        return shown && shown->api == "FileSelectPopup" ? shown->directory : std::string("(no file pop-up)");
    };
    auto cancelled = [&](int item) {
        rt_test::answerFileSelect(0, "");
        EXPECT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), item));
        return startedIn();
    };
    ASSERT_TRUE(startProgram());
    EXPECT_EQ(cancelled(MENUBAR_open), "");
    openThroughMenu(first);
    EXPECT_EQ(startedIn(), "");
    const std::string first_folder = (work / "工程甲").string() + "/";
    EXPECT_EQ(cancelled(MENUBAR_genarate), first_folder);
    EXPECT_EQ(cancelled(MENUBAR_open), first_folder);

    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    EXPECT_EQ(cancelled(MENUBAR_open), first_folder) << "the last folder used";
    openThroughMenu(second);
    rt_test::answerMessageBox(IDNO);
    ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    EXPECT_EQ(cancelled(MENUBAR_open), (work / "工程乙").string() + "/");
}

// Every file pop-up for the user's files, whatever the door, starts where the user works: in the open
// project's folder, else in the folder of the last file chosen in any of them (the first block's
// project and an export too), else in the home folder.
TEST_F(ProgramTest, EveryFilePopUpStartsInTheProjectsOrTheLastFolder)
{
    for (const char *name : {"工程甲", "文档乙", "工程丙"})
        fs::create_directories(fsname::path((work / name).string()));  // GBK names, as the program holds them
    const fs::path project = writeProject("工程甲/甲.vlx", three_blocks);
    auto folder = [&](const char *name) { return (work / name).string() + "/"; };
    int exported = 0;
    // Each door brings up its pop-up once and leaves it as the test says (a pop-up without Cancel
    // is given a new file in `answer_folder`); the folder it started in is returned.
    struct Door {
        const char *name;
        bool with_project, without_project;
        std::function<void(const std::string &answer_folder)> use;
    };
    auto cancelMenu = [](int item) {
        return [item](const std::string &) {
            rt_test::answerFileSelect(0, "");
            EXPECT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), item));
        };
    };
    auto exportTo = [&](const char *command) {
        return [&, command](const std::string &answer_folder) {
            rt_test::answerPopupMenu(command);
            rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, answer_folder + "导出" + std::to_string(++exported) + ".txt");
            EXPECT_TRUE(rt_test::rightClick(panel_handle(FRONPAN), LISTBOX_CTRLS));
        };
    };
    const Door doors[] = {
        {"open", true, true, cancelMenu(MENUBAR_open)},
        {"HEX", true, true, cancelMenu(MENUBAR_genarate)},
        {"save as", true, false, cancelMenu(MENUBAR_saveas)},
        {"frame export", true, true, exportTo("导出程序框架")},
        {"comment export", true, true, exportTo("导出程序注释")},
        {"first block", false, true,
         [](const std::string &) {
             rt_test::answerFileSelect(0, "");
             EXPECT_TRUE(rt_test::click(panel_handle(CONTROLPAN), blocks::find_block_type(3)->palette_number));
         }},
        {"sub-program", true, false,
         [](const std::string &) {
             EXPECT_TRUE(rt_test::click(panel_handle(CONTROLPAN), blocks::find_block_type(35)->palette_number));
             const int dialog = panel_handle(PANEL_SUBF);
             rt_test::answerFileSelect(0, "");
             EXPECT_TRUE(rt_test::click(dialog, PANEL_SUBF_BTN_SELECT_FILE));
             EXPECT_TRUE(rt_test::click(dialog, PANEL_SUBF_BTN_INVOKE_FILE_CANCL));
         }},
    };
    auto expectAll = [&](const std::string &expected, const char *why) {
        SCOPED_TRACE(why);
        const bool open = project_path[0] != '\0';
        for (const Door &door : doors) {
            if (!(open ? door.with_project : door.without_project)) continue;
            // Doors that must write somewhere are not tried before any folder is known.
            if (expected.empty() && std::string(door.name).find("export") != std::string::npos) continue;
            SCOPED_TRACE(door.name);
            rt_test::clearRecords();
            door.use(expected);
            const rt_test::PopupRecord *shown = nullptr;
            for (const rt_test::PopupRecord &record : rt_test::popups())
                if (record.api == "FileSelectPopup") shown = &record;
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->directory, expected);
            EXPECT_EQ(rt_test::topPopup(), 0);
        }
    };
    auto close = [] {
        rt_test::answerMessageBox(IDNO);
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_ZelkorCloseFile));
    };

    ASSERT_TRUE(startProgram());
    expectAll("", "nothing chosen yet");
    openThroughMenu(project);
    expectAll(folder("工程甲"), "a project open");
    // A file chosen elsewhere while the project is open: the project's folder still comes first.
    exportTo("导出程序框架")(folder("文档乙"));
    cancelMenu(MENUBAR_saveas)("");
    EXPECT_EQ(rt_test::popups().back().directory, folder("工程甲"));
    close();
    expectAll(folder("文档乙"), "the last file chosen, by an export");

    // The first block's new project is where the pop-ups start from then on.
    rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, folder("工程丙") + "丙.vlx");
    ASSERT_TRUE(rt_test::click(panel_handle(CONTROLPAN), blocks::find_block_type(3)->palette_number));
    ASSERT_STREQ(project_path, (folder("工程丙") + "丙.vlx").c_str());
    expectAll(folder("工程丙"), "the first block's project");
    close();
    expectAll(folder("工程丙"), "the first block's project closed");

    // The real pop-up, as the user sees it, lists that folder.
    rt::PopupHost *driver = rt::popupHost();
    rt::setPopupHost(nullptr);
    QString listed;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                listed = dialog->directory().absolutePath();
                dialog->reject();
            } else if (auto *other = qobject_cast<QDialog *>(w); other && other->isVisible() && waited.elapsed() > 20000) {
                other->reject();  // not the pop-up looked for: the test ends, and says so below
            }
    });
    poll.start(50);
    const bool chosen = rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_open);
    poll.stop();
    rt::setPopupHost(driver);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(listed.toStdString(), fsname::path((work / "工程丙").string()).string());
}

// ---- busy indicator, explanation, serial names, path button --------------------------------------------

TEST_F(ProgramTest, OneBusyOffUndoesAnyNumberOfOn)
{
    ASSERT_TRUE(startProgram());
    int fronpan = panel_handle(FRONPAN);
    zelkor_user_interface_process(1);
    zelkor_user_interface_process(1);
    EXPECT_EQ(panelInt(fronpan, ATTR_PANEL_DIMMED), 1);
    EXPECT_EQ(rt_test::topPopup(), panel_handle(PANEL_WAIT));
    EXPECT_FALSE(rt_test::acceptsInput(fronpan, QUIT));
    zelkor_user_interface_process(0);
    EXPECT_EQ(panelInt(fronpan, ATTR_PANEL_DIMMED), 0);
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_TRUE(rt_test::acceptsInput(fronpan, QUIT));
}

TEST_F(ProgramTest, ExplanationIsReadFromTheProjectAndPasteAppends)
{
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    int fronpan = panel_handle(FRONPAN);
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    char text[200] = "x";
    GetCtrlVal(fronpan, TEXTBOX_EXPLAINATION, text);
    EXPECT_STREQ(text, "");  // no explanation stored yet

    ASSERT_TRUE(rt_test::typeText(fronpan, TEXTBOX_EXPLAINATION, "第一段"));
    ClipboardPutText("第二段");
    rt_test::answerPopupMenu("粘贴");
    // The run-time does not yet pass a right click on a text box to its callback; the event goes
    // in directly.
    zelkor_textbxox_programme_explaination_callback(fronpan, TEXTBOX_EXPLAINATION, EVENT_RIGHT_CLICK, nullptr, 0, 0);
    EXPECT_EQ(lastPopup()->api, "PopupMenu");
    GetCtrlVal(fronpan, TEXTBOX_EXPLAINATION, text);
    EXPECT_STREQ(text, "第一段第二段");

    // Off and on again re-reads the store.
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    EXPECT_EQ(ctrlInt(fronpan, TEXTBOX_EXPLAINATION, ATTR_VISIBLE), 0);
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    GetCtrlVal(fronpan, TEXTBOX_EXPLAINATION, text);
    EXPECT_STREQ(text, "第一段第二段");

    // A pasted control byte 0x01 cannot be stored: the user is told, and the stored text stays.
    ClipboardPutText("a\x01" "b");
    rt_test::answerPopupMenu("粘贴");
    rt_test::answerMessageBox(IDOK);
    zelkor_textbxox_programme_explaination_callback(fronpan, TEXTBOX_EXPLAINATION, EVENT_RIGHT_CLICK, nullptr, 0, 0);
    EXPECT_EQ(lastPopup()->api, "MessageBoxA");
    EXPECT_EQ(lastPopup()->text, "您好！程序注释中含有无法保存的控制字符，请删除后再试！");
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    GetCtrlVal(fronpan, TEXTBOX_EXPLAINATION, text);
    EXPECT_STREQ(text, "第一段第二段");
}

// A paste the explanation cannot take is refused whole, with the box and the store as they were;
// a clipboard of more characters than the room left is refused before it is converted.
TEST_F(ProgramTest, AnExplanationPasteOverTheLimitIsRefused)
{
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    int fronpan = panel_handle(FRONPAN);
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    const std::string kept = "第一段";
    const std::size_t room = explanation_limit - kept.size();
    auto repeat = [](const char *utf8, std::size_t times) {
        QString one = QString::fromUtf8(utf8), all;
        all.reserve(one.size() * static_cast<qsizetype>(times));
        for (std::size_t i = 0; i < times; ++i) all += one;
        return all;
    };
    auto box = [&] {
        std::vector<char> text(explanation_limit + 2, '\0');
        GetCtrlValStr(fronpan, TEXTBOX_EXPLAINATION, text.data(), static_cast<int>(text.size()));
        return std::string(text.data());
    };
    struct Case {
        const char *what;
        QString clipboard;
        bool taken;
    };
    const Case cases[] = {
        {"one byte over", repeat("x", room + 1), false},
        {"1 MB outside GBK", repeat("\xF0\x9F\x98\x80", 250000), false},
        {"fewer characters than room, more bytes", repeat("\xE6\xB1\x89", room / 2 + 1), false},
        {"exactly the room", repeat("x", room), true},
    };
    for (const Case &c : cases) {
        ResetTextBox(fronpan, TEXTBOX_EXPLAINATION, kept.c_str());
        QGuiApplication::clipboard()->setText(c.clipboard);
        std::size_t popups = rt_test::popups().size();
        rt_test::answerPopupMenu("粘贴");
        if (!c.taken) rt_test::answerMessageBox(IDOK);
        zelkor_textbxox_programme_explaination_callback(fronpan, TEXTBOX_EXPLAINATION, EVENT_RIGHT_CLICK, nullptr, 0, 0);
        if (c.taken) {
            EXPECT_EQ(box(), kept + std::string(room, 'x')) << c.what;
            EXPECT_EQ(lastPopup()->api, "PopupMenu") << c.what;
            continue;
        }
        ASSERT_EQ(rt_test::popups().size(), popups + 2) << c.what;
        EXPECT_EQ(lastPopup()->text, "您好！程序注释太长，请删减后再试！") << c.what;
        EXPECT_EQ(box(), kept) << c.what;
    }
}

TEST_F(ProgramTest, SerialNamesAndPathGoToClipboardAndMessage)
{
    fs::path project = writeProject("zelkor.vlx", three_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    int fronpan = panel_handle(FRONPAN);
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::rightClick(fronpan, STR_COM_BUFFER));
    EXPECT_EQ(lastPopup()->text, "内容复制成功!");
    char *clip = nullptr;
    int available = 0;
    ClipboardGetText(&clip, &available);
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip, "zelkor_serial_buffer");
    std::free(clip);

    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(fronpan, BTN_DECORATION));
    EXPECT_EQ(lastPopup()->text, project.string());
    EXPECT_EQ(lastPopup()->title, "brivale-当前打开程序文件路径提示");
}

TEST_F(ProgramTest, ViewSwitchReturnsToTheProgramView)
{
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(rt_test::pressShortcut(panel_handle(FRONPAN), "Ctrl+E"));
    EXPECT_EQ(library_editor_shown, 1);
    EXPECT_EQ(palette_visible, 0);
    EXPECT_EQ(panelInt(panel_handle(FRONPAN), ATTR_PANEL_VISIBLE), 0);
    show_programe_panelcallback(1, MENUBAR_show_programe_panel, nullptr, panel_handle(FRONPAN));
    EXPECT_EQ(library_editor_shown, 0);
    EXPECT_EQ(palette_visible, 1);
    EXPECT_EQ(panelInt(panel_handle(FRONPAN), ATTR_PANEL_VISIBLE), 1);
}

// Ctrl+E switches the view with the cursor in a text field of either view (the field's own binding
// of the key, end of line, gives way), while Ctrl+V in a field still pastes its text.
TEST_F(ProgramTest, MenuKeysWorkWithTheCursorInATextField)
{
    ASSERT_TRUE(startProgram());
    const int fronpan = panel_handle(FRONPAN);
    ASSERT_TRUE(rt_test::click(fronpan, BTN_EXPALINATION));
    const int editor = panel_handle(progpan_id);
    struct Press {
        int panel, field;
        const char *keys;
        int editor_shown;
    };
    const Press presses[] = {
        {fronpan, TEXTBOX_EXPLAINATION, "Ctrl+E", 1},
        {editor, PROGPAN_STR_CTRL_NAME, "Ctrl+E", 0},
        {fronpan, STR_COM_REC_NUM, "Ctrl+E", 1},
        {editor, PROGPAN_TEXTBOX_CTRL_CODES, "Ctrl+E", 0},
    };
    for (const Press &press : presses) {
        ASSERT_TRUE(rt_test::pressKeys(press.panel, press.field, press.keys)) << press.field;
        rt_test::processEvents();
        EXPECT_EQ(library_editor_shown, press.editor_shown) << press.field;
    }

    ResetTextBox(fronpan, TEXTBOX_EXPLAINATION, "");
    ClipboardPutText("粘贴的注释");
    const std::size_t shown = rt_test::popups().size();
    ASSERT_TRUE(rt_test::pressKeys(fronpan, TEXTBOX_EXPLAINATION, "Ctrl+V"));
    char text[100] = "";
    GetCtrlVal(fronpan, TEXTBOX_EXPLAINATION, text);
    EXPECT_STREQ(text, "粘贴的注释");
    EXPECT_EQ(rt_test::popups().size(), shown) << "the blocks' paste answered";
}

namespace {

// Brightness of a pixel, 0 to 255.
int brightness(QRgb pixel) { return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000; }

// Whether the armed toggle looks pressed beside the unarmed one: most of its face is drawn
// clearly otherwise, and darker.
::testing::AssertionResult looksPressed(const QImage &armed, const QImage &unarmed)
{
    if (armed.isNull() || armed.size() != unarmed.size()) return ::testing::AssertionFailure() << "no picture";
    long changed = 0, darker = 0;
    const long pixels = static_cast<long>(armed.width()) * armed.height();
    for (int y = 0; y < armed.height(); ++y)
        for (int x = 0; x < armed.width(); ++x) {
            const int difference = brightness(unarmed.pixel(x, y)) - brightness(armed.pixel(x, y));
            changed += std::abs(difference) >= 40;
            darker += difference;
        }
    if (changed * 2 >= pixels && darker > 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << changed * 100 / pixels << "% of the face drawn clearly otherwise, "
                                         << "brightness " << -darker / pixels << " on average";
}

}  // namespace

// The palette's delete and insert toggles look pressed while armed, in the plain look and in every
// skin that ships, so a user sees that a click on a block will delete or insert.
TEST_F(ProgramTest, AnArmedEditToggleLooksPressedInEveryLook)
{
    fs::current_path(PROGRAM_DATA_DIR);  // the pictures are relative to the current directory
    ASSERT_TRUE(startProgram());
    const int palette = panel_handle(controlpan_id);
    std::vector<std::string> looks = {""};
    for (const auto &entry : fs::directory_iterator(PROGRAM_DATA_DIR))
        if (entry.path().extension() == ".urf") looks.push_back(entry.path().string());
    ASSERT_GE(looks.size(), 7u);
    struct Plain { ~Plain() { SkinRemove(); } } plain;
    for (const std::string &look : looks) {
        if (look.empty()) SkinRemove();
        else SkinApply(look.c_str(), 1, "", 1, 0, 0);
        for (int toggle : {BTN_DEL_CTRL, BTN_INSERT_CTRL}) {
            SetCtrlVal(palette, toggle, 0);
            const QImage unarmed = rt_test::grabControl(palette, toggle);
            SetCtrlVal(palette, toggle, 1);
            const QImage armed = rt_test::grabControl(palette, toggle);
            SetCtrlVal(palette, toggle, 0);
            EXPECT_TRUE(looksPressed(armed, unarmed)) << (look.empty() ? "plain look" : look) << ", toggle " << toggle;
        }
    }
}

TEST_F(ProgramTest, PaletteCloseBoxHidesItAndBothShowCommandsBringItBack)
{
    ASSERT_TRUE(startProgram());
    const int fronpan = panel_handle(FRONPAN);
    const int palette = panel_handle(controlpan_id);
    ASSERT_EQ(panelInt(palette, ATTR_PANEL_VISIBLE), 1);
    const std::function<bool()> show_commands[] = {
        [&] { return rt_test::pressShortcut(fronpan, "Ctrl+D"); },
        [&] { return rt_test::chooseMenuItem(fronpan, MENUBAR_display_ctrl_panel); },
        [&] { return rt_test::pressToolbarButton(program_toolbar, 9); },
    };
    for (const auto &show : show_commands) {
        palette_visible = 1;
        ASSERT_TRUE(rt_test::pressCloseBox(palette));
        EXPECT_EQ(panelInt(palette, ATTR_PANEL_VISIBLE), 0);
        EXPECT_EQ(palette_visible, 0);
        ASSERT_TRUE(show());
        EXPECT_EQ(panelInt(palette, ATTR_PANEL_VISIBLE), 1);
        EXPECT_EQ(palette_visible, 1);
    }
}

TEST_F(ProgramTest, MouseOverAWindowOfTheProgramViewMakesItTheActiveOne)
{
    ASSERT_TRUE(startProgram());
    const int fronpan = panel_handle(FRONPAN);
    const int palette = panel_handle(controlpan_id);
    SetActivePanel(fronpan);
    rt_test::processEvents();
    ASSERT_EQ(GetActivePanel(), fronpan);
    // The pointer passes over a block type of the palette, then over a button of the program panel.
    ASSERT_TRUE(rt_test::mouseMove(palette, 37, 5, 5));
    rt_test::processEvents();
    EXPECT_EQ(GetActivePanel(), palette);
    ASSERT_TRUE(rt_test::mouseMove(fronpan, QUIT, 5, 5));
    rt_test::processEvents();
    EXPECT_EQ(GetActivePanel(), fronpan);

    // Another window in front keeps its place.
    const int picture = panel_handle(PANEL_PIC);
    SetActivePanel(picture);
    rt_test::processEvents();
    ASSERT_EQ(GetActivePanel(), picture);
    ASSERT_TRUE(rt_test::mouseMove(palette, 37, 5, 5));
    rt_test::processEvents();
    EXPECT_EQ(GetActivePanel(), picture);
}

// ---- a picture of the main window -------------------------------------------------------------------

TEST_F(ProgramTest, ScreenshotOfTheMainWindow)
{
    fs::path project = writeProject("流水灯.vlx", three_blocks);
    fs::current_path(PROGRAM_DATA_DIR);  // the pictures are relative to the current directory
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    fs::create_directories(SCREENSHOT_DIR);
    fs::path fronpan_png = fs::path(SCREENSHOT_DIR) / "program_panel.png";
    ASSERT_TRUE(rt_test::grabPanel(panel_handle(FRONPAN), fronpan_png.string()));
    QImage main_window(QString::fromStdString(fronpan_png.string()));
    ASSERT_FALSE(main_window.isNull());
    EXPECT_TRUE(rt_test::pictureShows(fronpan_png.string(), panel_handle(FRONPAN), LISTBOX_CTRLS));
    EXPECT_TRUE(rt_test::pictureShows(fronpan_png.string(), panel_handle(FRONPAN), QUIT));
    int palette = panel_handle(controlpan_id);
    if (palette > 0) {
        fs::path palette_png = fs::path(SCREENSHOT_DIR) / "palette.png";
        ASSERT_TRUE(rt_test::grabPanel(palette, palette_png.string()));
        EXPECT_TRUE(rt_test::pictureShows(palette_png.string(), palette, 37));
        QImage palette_image(QString::fromStdString(palette_png.string()));
        QImage both(main_window.width() + palette_image.width() + 5,
                    std::max(main_window.height(), palette_image.height()), QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 0, main_window);
        painter.drawImage(main_window.width() + 5, 0, palette_image);
        painter.end();
        main_window = both;
    }
    EXPECT_TRUE(main_window.save(QString::fromStdString((fs::path(SCREENSHOT_DIR) / "main_window.png").string())));
    fs::current_path(work);
}

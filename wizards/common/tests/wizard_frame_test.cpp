#include "wizard_frame.h"

#include "runtime.h"
#include "runtime_testing.h"
#include "wizard_testing.h"
#include "wizard_frame_test_uir.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <dlfcn.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// ---- the copied code after the wizard has closed (on an X server) --------------------------------

constexpr const char *kCopiedCode = "TMOD=0x20;\nTH1=0xFD;\n/* 波特率9600 */\n";

// A wizard as its own program: it copies its code and the user closes it. Started by the test
// below, which says so in the environment.
TEST(WizardCopyProgram, CopiesItsCodeAndIsClosed)
{
    if (!std::getenv("WIZARD_COPY_PROGRAM")) GTEST_SKIP() << "started by WizardCopyOnX";
    rt_test::start();
    const WizardPanel wizard{"wizard_frame_test.uir", "brivale-测试", SitePlace::None, 0};
    const int panel = wizard_open(0, nullptr, wizard);
    ASSERT_GT(panel, 0);
    DisplayPanel(panel);
    wizard_show_text(panel, TEXTBOX, kCopiedCode);
    rt_test::answerMessagePopup();
    wizard_copy_output(panel, TEXTBOX, {1000, Confirm::Popup, "代码拷贝成功！", "代码拷贝成功，请在目标处按CTRL+V粘贴！"});
    rt_test::pressCloseBox(panel);
    EXPECT_EQ(wizard_run(panel), 0);
    // The program ends as a wizard's main does (a test program's own end skips the exit handlers).
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Runs the wizard program above (this test program, or a copy of it) to its end, in the folder
// given or this one; its exit status, -1 when it could not start or did not end.
int runWizardProgram(const std::string &keepSeconds, std::string self = {}, const std::string &folder = {})
{
    if (self.empty()) self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=WizardCopyProgram.*";
    char *argv[] = {const_cast<char *>(self.c_str()), filter.data(), nullptr};
    std::vector<std::string> settings = {"WIZARD_COPY_PROGRAM=1", "BRIVALE_CLIPBOARD_KEEP_SECONDS=" + keepSeconds};
    std::vector<char *> env;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "BRIVALE_CLIPBOARD_KEEP_SECONDS=", 31) != 0) env.push_back(*e);
    for (std::string &s : settings) env.push_back(s.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t program = 0;
    const int started = posix_spawn(&program, self.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    // A minute at most: a wizard that hangs fails the test rather than holding it.
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; (ended = waitpid(program, &status, WNOHANG)) == 0 && waited < 60000; waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
    }
    if (ended != program) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Processes left to this one (a subreaper) by the wizard program.
std::vector<pid_t> leftChildren()
{
    std::vector<pid_t> children;
    std::ifstream list("/proc/self/task/" + std::to_string(getpid()) + "/children");
    for (pid_t pid; list >> pid;) children.push_back(pid);
    return children;
}

// Waits (at most the bound) for the process the wizard left to end; whether it ended by itself.
bool keeperEnds(std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended > 0) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0) return false;  // none was left
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (pid_t left : leftChildren()) kill(left, SIGKILL), waitpid(left, nullptr, 0);
    return false;
}

// Another program puts a text on the clipboard (the keeper itself serves as one: an X client of its
// own, taking the clipboard at the server's time now); its process, or 0.
pid_t anotherProgramCopies(const std::string &utf8)
{
    int in[2];
    if (pipe(in) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    char seconds[] = "60";
    char *argv[] = {const_cast<char *>(CLIPBOARD_KEEPER), seconds, nullptr};
    pid_t copier = 0;
    if (posix_spawn(&copier, CLIPBOARD_KEEPER, &actions, nullptr, argv, environ) != 0) copier = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (write(in[1], utf8.data(), utf8.size()) != static_cast<ssize_t>(utf8.size())) copier = 0;
    close(in[1]);
    return copier;
}

// A copy of this test program and its run-time libraries in a folder of its own, beside them a
// keeper that is slow to start (as on a loaded machine: a second before the real one runs); the
// copy's path.
std::string copyWithASlowKeeper(const std::filesystem::path &folder)
{
    namespace fs = std::filesystem;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    Dl_info runtime{};
    if (!dladdr(reinterpret_cast<void *>(&ClipboardGetText), &runtime) || !runtime.dli_fname) return {};
    const fs::path libraries = fs::path(runtime.dli_fname).parent_path();
    std::error_code error;
    fs::create_directories(folder / "tests", error);
    fs::create_directories(folder / "bin", error);
    // The program finds its resource beside itself and its libraries through $ORIGIN/../bin.
    fs::copy_file(self, folder / "tests" / self.filename(), error);
    fs::copy_file(self.parent_path() / "wizard_frame_test.uir", folder / "tests" / "wizard_frame_test.uir", error);
    for (const auto &entry : fs::directory_iterator(libraries, error))
        if (entry.path().filename().string().starts_with("libbrivale_") && entry.path().extension() == ".so")
            fs::copy_file(entry.path(), folder / "bin" / entry.path().filename(), error);
    const fs::path keeper = folder / "bin" / "brivale_clipboard_keeper";
    std::ofstream(keeper) << "#!/bin/sh\nsleep 1\nexec '" << CLIPBOARD_KEEPER << "' \"$@\"\n";
    fs::permissions(keeper, fs::perms::owner_all, error);
    return error ? std::string() : (folder / "tests" / self.filename()).string();
}

// A clipboard manager as desktops run one: asked to save the clipboard, it fetches the text,
// takes the clipboard and serves the text itself. Started by the test below, which says so in the
// environment; it says "ready" on its output once it runs and ends after 30 s at most.
TEST(ClipboardManagerProgram, SavesAndServesTheClipboard)
{
    if (!std::getenv("CLIPBOARD_MANAGER_PROGRAM")) GTEST_SKIP() << "started by WizardCopyOnX";
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(c), 0);
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        std::free(reply);
        return a;
    };
    const xcb_atom_t clipboardAtom = atom("CLIPBOARD"), manager = atom("CLIPBOARD_MANAGER"), save = atom("SAVE_TARGETS"),
                     utf8 = atom("UTF8_STRING"), targets = atom("TARGETS"), saved = atom("BRIVALE_TEST_SAVED");
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    xcb_set_selection_owner(c, window, manager, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);
    // Tells a requestor that its request is done (the property None: refused).
    auto answer = [c](const xcb_selection_request_event_t &request, xcb_atom_t property) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.time = request.time;
        notify.property = property;
        xcb_send_event(c, 0, request.requestor, 0, reinterpret_cast<const char *>(&notify));
    };
    std::string text;
    xcb_selection_request_event_t saving{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end && !xcb_connection_has_error(c)) {
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        poll(&fd, 1, 100);
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                auto request = *reinterpret_cast<xcb_selection_request_event_t *>(event);
                if (request.selection == manager && request.target == save) {
                    saving = request;  // answered once the text is here
                    xcb_convert_selection(c, window, clipboardAtom, utf8, saved, XCB_CURRENT_TIME);
                } else if (request.selection == clipboardAtom && request.target == utf8) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, utf8, 8,
                                        text.size(), text.data());
                    answer(request, request.property);
                } else if (request.selection == clipboardAtom && request.target == targets) {
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, request.property, XCB_ATOM_ATOM, 32,
                                        1, &utf8);
                    answer(request, request.property);
                } else {
                    answer(request, XCB_ATOM_NONE);
                }
            } else if (type == XCB_SELECTION_NOTIFY &&
                       reinterpret_cast<xcb_selection_notify_event_t *>(event)->selection == clipboardAtom) {
                xcb_get_property_reply_t *reply =
                    xcb_get_property_reply(c, xcb_get_property(c, 1, window, saved, utf8, 0, 1 << 20), nullptr);
                if (reply) text.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                                       xcb_get_property_value_length(reply));
                std::free(reply);
                xcb_set_selection_owner(c, window, clipboardAtom, XCB_CURRENT_TIME);
                answer(saving, saving.property);
            }
            std::free(event);
            xcb_flush(c);
        }
    }
    xcb_disconnect(c);
}

// A clipboard manager runs: the wizard's code goes to it as the wizard ends, and the keeper ends.
TEST(WizardCopyOnX, AClipboardManagerTakesTheCodeWhenOneRuns)
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "xcb") GTEST_SKIP() << "the X clipboard needs an X server";
    rt_test::start();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ClipboardManagerProgram.*";
    char *argv[] = {const_cast<char *>(self.c_str()), filter.data(), nullptr};
    std::string setting = "CLIPBOARD_MANAGER_PROGRAM=1";
    std::vector<char *> env;
    for (char **e = environ; *e; ++e) env.push_back(*e);
    env.push_back(setting.data());
    env.push_back(nullptr);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t manager = 0;
    ASSERT_EQ(posix_spawn(&manager, self.c_str(), &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string said;
    for (char ch; said.find("ready") == std::string::npos && read(out[0], &ch, 1) == 1;) said += ch;
    close(out[0]);
    ASSERT_NE(said.find("ready"), std::string::npos) << said;

    ASSERT_EQ(runWizardProgram("60"), 0);
    EXPECT_TRUE(keeperEnds(std::chrono::seconds(10))) << "the keeper did not leave the code to the manager";
    EXPECT_EQ(clipboard(), kCopiedCode) << "served by the manager";
    kill(manager, SIGKILL);
    waitpid(manager, nullptr, 0);
}

// The wizard has ended only once its code is on the clipboard, however slowly the keeper starts: a
// paste at once (this process reading it) finds the code.
TEST(WizardCopyOnX, TheCodeIsThereTheMomentTheWizardHasEndedThoughTheKeeperIsSlow)
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "xcb") GTEST_SKIP() << "the X clipboard needs an X server";
    rt_test::start();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    char folder[] = "/tmp/brivale-slow-keeper-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string program = copyWithASlowKeeper(folder);
    ASSERT_FALSE(program.empty());

    ASSERT_EQ(runWizardProgram("60", program), 0);
    EXPECT_EQ(clipboard(), kCopiedCode) << "read by this process the moment the wizard ended";
    // The keeper leads a session of its own: its group goes with whatever the slow start left.
    for (pid_t left : leftChildren()) kill(-left, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    std::filesystem::remove_all(folder);
}

// "代码拷贝成功，请在目标处按CTRL+V粘贴": after 退出 the code is still there for another program, served
// from the background until another program copies something or the time set for it is up.
TEST(WizardCopyOnX, TheCodeIsThereAfterTheWizardClosedUntilAnotherCopyOrItsTime)
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "xcb") GTEST_SKIP() << "the X clipboard needs an X server";
    rt_test::start();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    ASSERT_EQ(runWizardProgram("60"), 0);
    EXPECT_EQ(clipboard(), kCopiedCode) << "read by this process after the wizard ended";
    const pid_t copier = anotherProgramCopies("another program's text");
    ASSERT_GT(copier, 0);
    EXPECT_TRUE(keeperEnds(std::chrono::seconds(10))) << "a later copy ends the keeping";
    EXPECT_EQ(clipboard(), "another program's text");
    kill(copier, SIGKILL);
    waitpid(copier, nullptr, 0);

    ASSERT_EQ(runWizardProgram("1"), 0);
    EXPECT_TRUE(keeperEnds(std::chrono::seconds(10))) << "the keeping ends when its time is up";
    EXPECT_EQ(clipboard(), "");
}

// Ends what the wizard program left (the keeper leads a session of its own: its group goes too)
// and removes the folder, when the test ends however it ends.
struct LeftToThisTest {
    std::string folder;
    ~LeftToThisTest()
    {
        for (pid_t left : leftChildren()) kill(-left, SIGKILL), kill(left, SIGKILL);
        while (waitpid(-1, nullptr, 0) > 0) {
        }
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }
};

// The keeper may serve the code for an hour after the wizard ended: it holds no folder meanwhile,
// so the one the wizard ran in (on a USB stick, say) can be unmounted.
TEST(WizardCopyOnX, TheKeeperHoldsNoFolder)
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "xcb") GTEST_SKIP() << "the X clipboard needs an X server";
    rt_test::start();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    char folder[] = "/tmp/brivale-keeper-folder-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const LeftToThisTest left{folder};

    ASSERT_EQ(runWizardProgram("60", {}, folder), 0);
    const std::vector<pid_t> keepers = leftChildren();
    ASSERT_EQ(keepers.size(), 1u) << "the wizard left no keeper";
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(keepers[0]) + "/cwd", error), "/");
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(clipboard(), kCopiedCode);
}

// A keeping time that is no number is taken as the usual hour: the code stays, neither dropped at
// once ("abc" read as 0) nor kept for the number it starts with ("1s" as one second).
TEST(WizardCopyOnX, AKeepingTimeThatIsNoNumberKeepsTheCodeTheUsualTime)
{
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "xcb") GTEST_SKIP() << "the X clipboard needs an X server";
    rt_test::start();
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const char *setting : {"abc", "1s"}) {
        SCOPED_TRACE(setting);
        const LeftToThisTest left;
        ASSERT_EQ(runWizardProgram(setting), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        EXPECT_EQ(clipboard(), kCopiedCode) << "the code went before its time";
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), 0) << "the keeper ended, or none was started";
    }
}

}  // namespace

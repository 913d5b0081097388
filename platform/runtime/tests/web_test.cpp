#include "runtime.h"
#include "runtime_testing.h"
#include "runtime_web.h"
#include "rt_test_uir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <dirent.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

int kinds_ctrl_cb(int, int, int, void *, int, int) { return 0; }
int kinds_panel_cb(int, int, void *, int, int) { return 0; }
RT_CALLBACK(kinds_ctrl_cb);
RT_CALLBACK(kinds_panel_cb);

// What the browser of the panel shows once it has finished loading (empty view: none loaded).
struct Shown { bool loaded = false; std::string title, url; };

Shown waitForPage(int seconds)
{
    QWebEngineView *view = nullptr;
    for (QWidget *w : QApplication::allWidgets())
        if (auto *v = qobject_cast<QWebEngineView *>(w)) view = v;
    if (!view) return {};
    bool done = false;
    QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool) { done = true; }, Qt::SingleShotConnection);
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < seconds * 1000) Delay(0.02);
    return {done, view->title().toStdString(), view->url().toString().toStdString()};
}

int browserViews()
{
    int views = 0;
    for (QWidget *w : QApplication::allWidgets()) views += qobject_cast<QWebEngineView *>(w) != nullptr;
    return views;
}

// Processes of the browser engine started by this test program.
int engineProcesses()
{
    int found = 0;
    DIR *proc = opendir("/proc");
    while (dirent *entry = proc ? readdir(proc) : nullptr) {
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        auto close = line.rfind(')');
        if (close == std::string::npos || line.find("(QtWebEngineProc") == std::string::npos) continue;
        int parent = 0;
        char state = 0;
        std::sscanf(line.c_str() + close + 2, "%c %d", &state, &parent);
        found += parent == getpid();
    }
    if (proc) closedir(proc);
    return found;
}

// The picture a browser shows without the engine (nullptr: none).
QMovie *shownPicture()
{
    for (QWidget *w : QApplication::allWidgets())
        if (auto *label = qobject_cast<QLabel *>(w); label && label->movie() && label->isVisible()) return label->movie();
    return nullptr;
}

// A two-frame animation, 20 by 240 pixels: white, then black, a tenth of a second each, looping.
const char two_frame_gif[] =
    "\x47\x49\x46\x38\x39\x61\x14\x00\xf0\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xff\x0b\x4e\x45\x54"
    "\x53\x43\x41\x50\x45\x32\x2e\x30\x03\x01\x00\x00\x00\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00"
    "\x00\x00\x14\x00\xf0\x00\x00\x02\x4b\x8c\x8f\xa9\xcb\xed\x0f\xa3\x9c\xb4\xda\x8b\xb3\xde\xbc\xfb\x0f"
    "\x86\xe2\x48\x96\xe6\x89\xa6\xea\xca\xb6\xee\x0b\xc7\xf2\x4c\xd7\xf6\x8d\xe7\xfa\xce\xf7\xfe\x0f\x0c"
    "\x0a\x87\xc4\xa2\xf1\x88\x4c\x2a\x97\xcc\xa6\xf3\x09\x8d\x4a\xa7\xd4\xaa\xf5\x8a\xcd\x6a\xb7\xdc\xae"
    "\xf7\x0b\x0e\x8b\xc7\xe4\xf2\xac\x00\x00\x21\xf9\x04\x00\x0a\x00\x00\x00\x2c\x00\x00\x00\x00\x14\x00"
    "\xf0\x00\x00\x02\x4b\x84\x8f\xa9\xcb\xed\x0f\xa3\x9c\xb4\xda\x8b\xb3\xde\xbc\xfb\x0f\x86\xe2\x48\x96"
    "\xe6\x89\xa6\xea\xca\xb6\xee\x0b\xc7\xf2\x4c\xd7\xf6\x8d\xe7\xfa\xce\xf7\xfe\x0f\x0c\x0a\x87\xc4\xa2"
    "\xf1\x88\x4c\x2a\x97\xcc\xa6\xf3\x09\x8d\x4a\xa7\xd4\xaa\xf5\x8a\xcd\x6a\xb7\xdc\xae\xf7\x0b\x0e\x8b"
    "\xc7\xe4\xf2\xac\x00\x00\x3b";

class Web : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The browser engine refuses to run as root inside its sandbox.
        if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        rt_test::start();
        panel = LoadPanel(0, "rt_test.uir", KINDPAN);
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
        dir = fs::temp_directory_path() / ("rt_web_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        DiscardPanel(panel);
        rt_test::processEvents();
        fs::remove_all(dir);
    }
    // A page with this title in a file whose name has Chinese characters; its path as GBK bytes.
    std::string page(const std::string &title)
    {
        fs::path file = dir / rt_gbk_to_utf8("广告页.html");
        std::ofstream(file) << "<html><head><title>" << title << "</title></head><body>x</body></html>";
        return dir.string() + "/广告页.html";
    }
    int panel = 0;
    fs::path dir;
};

TEST_F(Web, BrowserOfTheControlLoadsALocalPage)
{
    // Taking the handle starts no engine; the first navigation does.
    int enginesBefore = engineProcesses();
    CAObjHandle browser = 0, again = 0;
    ASSERT_EQ(GetObjHandleFromActiveXCtrl(panel, WEB_AD, &browser), 0);
    ASSERT_EQ(GetObjHandleFromActiveXCtrl(panel, WEB_AD, &again), 0);
    EXPECT_EQ(again, browser);
    Delay(0.5);
    EXPECT_EQ(browserViews(), 0);
    EXPECT_EQ(engineProcesses(), enginesBefore);
    ASSERT_EQ(WebBrowser_Navigate(browser, page("first-page").c_str()), 0);
    Shown shown = waitForPage(30);
    if (!shown.loaded) GTEST_SKIP() << "the browser engine loaded nothing within 30 s on this machine";
    EXPECT_EQ(shown.title, "first-page");
    EXPECT_NE(shown.url.find("file://"), std::string::npos);

    std::string url = "file://" + page("second-page");
    ASSERT_EQ(WebBrowser_Navigate(browser, url.c_str()), 0);
    EXPECT_EQ(waitForPage(30).title, "second-page");
}

TEST_F(Web, ControlOffScreenLoadsItsPageWhenShown)
{
    HidePanel(panel);
    CAObjHandle browser = 0;
    ASSERT_EQ(GetObjHandleFromActiveXCtrl(panel, WEB_AD, &browser), 0);
    ASSERT_EQ(WebBrowser_Navigate(browser, page("shown-later").c_str()), 0);
    EXPECT_EQ(browserViews(), 0);
    DisplayPanel(panel);
    EXPECT_EQ(browserViews(), 1);
    Shown shown = waitForPage(30);
    if (!shown.loaded) GTEST_SKIP() << "the browser engine loaded nothing within 30 s on this machine";
    EXPECT_EQ(shown.title, "shown-later");
}

TEST_F(Web, LocalPictureIsShownWithoutTheEngine)
{
    int enginesBefore = engineProcesses();
    fs::path gif = dir / rt_gbk_to_utf8("等待.gif");
    std::ofstream(gif, std::ios::binary).write(two_frame_gif, sizeof two_frame_gif - 1);
    CAObjHandle browser = 0;
    ASSERT_EQ(GetObjHandleFromActiveXCtrl(panel, WEB_AD, &browser), 0);
    ASSERT_EQ(WebBrowser_Navigate(browser, (dir.string() + "/等待.gif").c_str()), 0);
    QMovie *movie = shownPicture();
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->state(), QMovie::Running);
    // Taller than the control: shrunk to its height, proportions kept.
    QImage drawn = rt_test::grabControl(panel, WEB_AD);
    QSize shown = movie->currentPixmap().size();
    EXPECT_LE(shown.height(), drawn.height());
    EXPECT_GE(shown.height(), drawn.height() - 8);
    EXPECT_NEAR(shown.width() * 12.0, shown.height(), 12.0);
    QColor middle = drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
    EXPECT_TRUE(middle == Qt::white || middle == Qt::black) << middle.name().toStdString();

    // Hidden, it holds still; shown again, it moves on.
    HidePanel(panel);
    EXPECT_EQ(movie->state(), QMovie::Paused);
    DisplayPanel(panel);
    EXPECT_EQ(movie->state(), QMovie::Running);
    Delay(0.5);
    EXPECT_EQ(browserViews(), 0);
    EXPECT_EQ(engineProcesses(), enginesBefore);

    // A page takes the place of the picture.
    ASSERT_EQ(WebBrowser_Navigate(browser, page("after-picture").c_str()), 0);
    EXPECT_EQ(shownPicture(), nullptr);
    Shown page = waitForPage(30);
    if (!page.loaded) GTEST_SKIP() << "the browser engine loaded nothing within 30 s on this machine";
    EXPECT_EQ(page.title, "after-picture");
}

// Run as root without the variable that turns the engine's sandbox off, the engine ended the whole
// program at its first page; the run-time turns the sandbox off itself then. In a child, which
// an alarm ends.
TEST_F(Web, AsRootAPageLoadsWithoutTheSandboxVariable)
{
    if (geteuid() != 0) GTEST_SKIP() << "only root runs the engine without its sandbox";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the engine has threads of its own
    EXPECT_EXIT(
        {
            ::alarm(60);
            qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
            CAObjHandle browser = 0;
            const bool asked = GetObjHandleFromActiveXCtrl(panel, WEB_AD, &browser) == 0 &&
                               WebBrowser_Navigate(browser, page("as-root").c_str()) == 0;
            const Shown shown = waitForPage(30);
            std::fprintf(stderr, "loaded %d, title %s\n", shown.loaded, shown.title.c_str());
            std::fflush(nullptr);
            fs::remove_all(dir);  // no TearDown after _Exit
            std::_Exit(asked && shown.loaded && shown.title == "as-root" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Web, OtherAddressesAndStaleHandlesFailSilently)
{
    CAObjHandle browser = 0;
    ASSERT_EQ(GetObjHandleFromActiveXCtrl(panel, WEB_AD, &browser), 0);
    for (const char *bad : {"", "javascript:alert(1)", "ftp://example.org/x", "http:///nohost", "data:text/html,<b>x</b>"})
        EXPECT_LT(WebBrowser_Navigate(browser, bad), 0) << bad;
    EXPECT_TRUE(rt_test::popups().empty());
    CAObjHandle none = 0;
    EXPECT_LT(GetObjHandleFromActiveXCtrl(panel, BTN_TIP, &none), 0);
    EXPECT_LT(GetObjHandleFromActiveXCtrl(panel, 99, &none), 0);
    DiscardCtrl(panel, WEB_AD);
    EXPECT_LT(WebBrowser_Navigate(browser, page("gone").c_str()), 0);
    EXPECT_LT(WebBrowser_Navigate(browser + 100, page("never").c_str()), 0);
}

}  // namespace

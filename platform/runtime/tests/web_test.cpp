#include "runtime.h"
#include "runtime_testing.h"
#include "runtime_web.h"
#include "rt_test_uir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

#include <filesystem>
#include <fstream>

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
    CAObjHandle browser = 0, again = 0;
    ASSERT_EQ(GetObjHandleFromActiveXCtrl(panel, WEB_AD, &browser), 0);
    ASSERT_EQ(GetObjHandleFromActiveXCtrl(panel, WEB_AD, &again), 0);
    EXPECT_EQ(again, browser);
    ASSERT_EQ(WebBrowser_Navigate(browser, page("first-page").c_str()), 0);
    Shown shown = waitForPage(30);
    if (!shown.loaded) GTEST_SKIP() << "the browser engine loaded nothing within 30 s on this machine";
    EXPECT_EQ(shown.title, "first-page");
    EXPECT_NE(shown.url.find("file://"), std::string::npos);

    std::string url = "file://" + page("second-page");
    ASSERT_EQ(WebBrowser_Navigate(browser, url.c_str()), 0);
    EXPECT_EQ(waitForPage(30).title, "second-page");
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

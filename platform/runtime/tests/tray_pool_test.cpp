#include "runtime.h"
#include "runtime_testing.h"
#include "rt_test_uir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

struct TrayEvent {
    int icon, event, data;
    std::thread::id thread;
};
std::vector<TrayEvent> g_trayEvents;

int tray_cb(int icon, int event, int data)
{
    g_trayEvents.push_back({icon, event, data, std::this_thread::get_id()});
    return 0;
}

class Tray : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        g_trayEvents.clear();
        ASSERT_EQ(InstallSysTrayIcon("brivale.ico", "brivale: 更新正在下载中...", tray_cb, &icon), 0);
        ASSERT_EQ(AttachTrayIconMenu(icon), 0);
        for (const char *entry : {"打开甲(研发商)", "打开乙(定制商)", static_cast<const char *>(nullptr), "exit"}) {
            int index = 0;
            ASSERT_EQ(InsertTrayIconMenuItem(icon, entry, &index), 0);
            indexes.push_back(index);
        }
    }
    void TearDown() override { RemoveSysTrayIcon(icon); }
    int icon = 0;
    std::vector<int> indexes;
};

TEST_F(Tray, IconKeepsItsTooltipAndMenuWithoutANotificationArea)
{
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4}));
    rt_test::TrayRecord record;
    ASSERT_TRUE(rt_test::trayIcon(icon, record));
    EXPECT_EQ(record.image, "brivale.ico");
    EXPECT_EQ(record.tooltip, "brivale: 更新正在下载中...");
    EXPECT_TRUE(record.menu);
    EXPECT_EQ(record.entries, (std::vector<std::string>{"打开甲(研发商)", "打开乙(定制商)", "", "exit"}));
}

TEST_F(Tray, APickPassesTheEntryFromOneOnTheGuiThread)
{
    EXPECT_TRUE(rt_test::trayPick(icon, 4));
    EXPECT_TRUE(rt_test::trayPick(icon, 1));
    ASSERT_EQ(g_trayEvents.size(), 2u);
    EXPECT_EQ(g_trayEvents[0].icon, icon);
    EXPECT_EQ(g_trayEvents[0].event, EVENT_TRAY_MENU_SELECT);
    EXPECT_EQ(g_trayEvents[0].data, 4);
    EXPECT_EQ(g_trayEvents[1].data, 1);
    EXPECT_EQ(g_trayEvents[0].thread, std::this_thread::get_id());
}

TEST_F(Tray, SeparatorsMissingEntriesAndADetachedMenuPickNothing)
{
    struct Case {
        const char *what;
        int entry;
    };
    for (Case c : {Case{"separator", 3}, Case{"past the end", 5}, Case{"zero", 0}, Case{"negative", -1}})
        EXPECT_FALSE(rt_test::trayPick(icon, c.entry)) << c.what;
    ASSERT_EQ(DetachTrayIconMenu(icon), 0);
    EXPECT_FALSE(rt_test::trayPick(icon, 1)) << "detached menu";
    EXPECT_TRUE(g_trayEvents.empty());
    EXPECT_LT(InsertTrayIconMenuItem(icon, "x", nullptr), 0) << "an entry without a menu";
}

TEST_F(Tray, ARemovedIconIsGone)
{
    int second = 0;
    ASSERT_EQ(InstallSysTrayIcon("", "", tray_cb, &second), 0);
    EXPECT_NE(second, icon);
    ASSERT_EQ(RemoveSysTrayIcon(second), 0);
    EXPECT_LT(RemoveSysTrayIcon(second), 0);
    EXPECT_LT(AttachTrayIconMenu(second), 0);
    EXPECT_FALSE(rt_test::trayPick(second, 1));
    auto icons = rt_test::trayIcons();
    EXPECT_EQ(icons, std::vector<int>{icon});
}

// ---- thread pools ------------------------------------------------------------------------------

std::atomic<int> g_running{0}, g_mostAtOnce{0}, g_done{0};
std::atomic<bool> g_onMainThread{false};
std::thread::id g_mainThread;

int count_job(void *)
{
    if (std::this_thread::get_id() == g_mainThread) g_onMainThread = true;
    int now = ++g_running;
    int seen = g_mostAtOnce;
    while (now > seen && !g_mostAtOnce.compare_exchange_weak(seen, now)) {}
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --g_running;
    ++g_done;
    return 0;
}

struct AskData {
    int panel = 0;
    int answer = 0;
    int enabled = -1;
};

// What the updater's check does from its worker: ask, then switch the quit timer on.
int ask_then_enable(void *data)
{
    auto *d = static_cast<AskData *>(data);
    d->answer = MessageBoxA(nullptr, "有新版本,要下载吗?", "brivale有更新版本提示", MB_YESNO | MB_ICONINFORMATION);
    SetCtrlAttribute(d->panel, TIMER_A, ATTR_ENABLED, 1);
    GetCtrlAttribute(d->panel, TIMER_A, ATTR_ENABLED, &d->enabled);
    return 0;
}

int g_ticks = 0;
int pool_timer_cb(int, int, int event, void *, int, int)
{
    if (event == EVENT_TIMER_TICK) ++g_ticks;
    return 0;
}

class Pool : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        g_mainThread = std::this_thread::get_id();
        g_running = g_mostAtOnce = g_done = 0;
        g_onMainThread = false;
    }
};

TEST_F(Pool, FunctionsRunOnWorkersAtMostMaxThreadsAtOnce)
{
    struct Case {
        int maxThreads, jobs, mostAtOnce;
    };
    for (Case c : {Case{1, 4, 1}, Case{3, 3, 3}}) {
        g_running = g_mostAtOnce = g_done = 0;
        int pool = 0;
        ASSERT_EQ(CmtNewThreadPool(c.maxThreads, &pool), 0);
        std::vector<int> ids;
        for (int i = 0; i < c.jobs; ++i) {
            int id = 0;
            ASSERT_EQ(CmtScheduleThreadPoolFunction(pool, count_job, nullptr, &id), 0);
            ids.push_back(id);
        }
        rt_test::waitPool();
        EXPECT_EQ(g_done, c.jobs);
        EXPECT_LE(g_mostAtOnce, c.mostAtOnce) << "max threads " << c.maxThreads;
        if (c.maxThreads == 1) {
            EXPECT_EQ(g_mostAtOnce, 1);
        }
        for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_NE(ids[i], ids[i - 1]);
    }
    EXPECT_FALSE(g_onMainThread);
}

TEST_F(Pool, AWorkerAsksThroughTheGuiThreadAndSwitchesATimerOn)
{
    int panel = LoadPanel(0, "rt_test.uir", MAINPAN);
    ASSERT_GT(panel, 0);
    InstallCtrlCallback(panel, TIMER_A, pool_timer_cb, nullptr);
    SetCtrlAttribute(panel, TIMER_A, ATTR_ENABLED, 0);
    g_ticks = 0;

    rt_test::answerMessageBox(IDYES);
    AskData data;
    data.panel = panel;
    int pool = 0;
    ASSERT_EQ(CmtNewThreadPool(1, &pool), 0);
    ASSERT_EQ(CmtScheduleThreadPoolFunction(pool, ask_then_enable, &data, nullptr), 0);
    rt_test::waitPool();

    EXPECT_EQ(data.answer, IDYES);
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].title, "brivale有更新版本提示");
    EXPECT_EQ(rt_test::popups()[0].style, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_EQ(data.enabled, 1);
    rt_test::advanceTimers(1.0);
    EXPECT_EQ(g_ticks, 1) << "the timer the worker enabled should tick";
    DiscardPanel(panel);
    rt_test::processEvents();
}

TEST_F(Pool, BadHandlesAndArgumentsAreRefused)
{
    int pool = 0;
    EXPECT_LT(CmtNewThreadPool(1, nullptr), 0);
    ASSERT_EQ(CmtNewThreadPool(0, &pool), 0);  // one thread per processor
    EXPECT_LT(CmtScheduleThreadPoolFunction(pool + 1000, count_job, nullptr, nullptr), 0);
    EXPECT_LT(CmtScheduleThreadPoolFunction(pool, nullptr, nullptr, nullptr), 0);
    rt_test::waitPool();
    EXPECT_EQ(g_done, 0);
}

}  // namespace

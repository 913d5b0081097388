#include "runtime.h"
#include "runtime_testing.h"
#include "rt_test_uir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

struct Event {
    int panel, control, event;
    bool operator==(const Event &) const = default;
};
std::vector<Event> g_events;
int g_discardOnCommit = 0;   // the control to discard inside its own callback
bool g_discardPanelOnCommit = false;

int rt_ctrl_cb(int panel, int control, int event, void *, int, int)
{
    g_events.push_back({panel, control, event});
    if (event == EVENT_COMMIT && control == g_discardOnCommit) DiscardCtrl(panel, control);
    if (event == EVENT_COMMIT && g_discardPanelOnCommit) DiscardPanel(panel);
    return 0;
}
int rt_panel_cb(int panel, int event, void *, int, int)
{
    g_events.push_back({panel, 0, event});
    return 0;
}
std::vector<int> g_menuPicks;
void rt_menu_cb(int, int item, void *, int) { g_menuPicks.push_back(item); }
RT_CALLBACK(rt_ctrl_cb);
RT_CALLBACK(rt_panel_cb);
RT_CALLBACK(rt_menu_cb);

class Panels : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        g_events.clear();
        g_menuPicks.clear();
        g_discardOnCommit = 0;
        g_discardPanelOnCommit = false;
        panel = LoadPanel(0, "rt_test.uir", MAINPAN);
        ASSERT_GT(panel, 0);
    }
    void TearDown() override
    {
        DiscardPanel(panel);
        rt_test::processEvents();
    }
    std::vector<Event> eventsOf(int control) const
    {
        std::vector<Event> out;
        for (auto &e : g_events)
            if (e.control == control && e.event != EVENT_MOUSE_MOVE) out.push_back(e);
        return out;
    }
    // Without the focus the click brings.
    std::vector<Event> clicksOf(int control) const
    {
        auto out = eventsOf(control);
        std::erase_if(out, [](const Event &e) { return e.event == EVENT_GOT_FOCUS || e.event == EVENT_LOST_FOCUS; });
        return out;
    }
    int panel = 0;
};

TEST_F(Panels, LoadFailuresGiveNegativeHandles)
{
    EXPECT_LT(LoadPanel(0, "no_such_file.uir", 1), 0);
    EXPECT_LT(LoadPanel(0, "rt_test.uir", 99), 0);
    EXPECT_EQ(LoadPanel(0, "rt_test.uir", BADPAN), RT_ERR_UNKNOWN_CALLBACK);
    auto bad = std::filesystem::temp_directory_path() / ("rt_bad_" + std::to_string(::getpid()) + ".uir");
    std::ofstream(bad) << "{ \"panels\": [ {";
    EXPECT_EQ(LoadPanel(0, bad.c_str(), 1), RT_ERR_BAD_RESOURCE);
    std::filesystem::remove(bad);
}

// Loads panel 1 of a resource holding one table; the handle, or the error.
int loadTableResource(const std::string &columns)
{
    auto path = std::filesystem::temp_directory_path() / ("rt_table_" + std::to_string(::getpid()) + ".uir");
    std::ofstream(path) << R"({"panels":[{"id":1,"controls":[{"id":2,"kind":"table","columns":)" << columns << "}]}]}";
    const int handle = LoadPanel(0, path.c_str(), 1);
    std::filesystem::remove(path);
    return handle;
}

[[noreturn]] void loadTableResourceAndExit(const std::string &columns)
{
    _exit(loadTableResource(columns) == RT_ERR_BAD_RESOURCE ? 0 : 1);
}

TEST_F(Panels, TableColumnCountsOverTheLimitMakeTheResourceBad)
{
    const int handle = loadTableResource("1000");
    ASSERT_GT(handle, 0);
    ASSERT_GE(InsertTableRows(handle, 2, -1, 1), 0);
    EXPECT_EQ(SetTableCellVal(handle, 2, 1, 1000, "last"), 0);
    EXPECT_LT(SetTableCellVal(handle, 2, 1, 1001, "beyond"), 0);
    DiscardPanel(handle);
    EXPECT_EQ(loadTableResource("1001"), RT_ERR_BAD_RESOURCE);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run-time has threads of its own
    // In a child under a memory ceiling: the largest count used to take all memory, then crash.
    const rlimit memory{1L << 31, 1L << 31};
    EXPECT_EXIT((setrlimit(RLIMIT_AS, &memory), alarm(20), loadTableResourceAndExit("2147483647")),
                ::testing::ExitedWithCode(0), "");
}

// A resource file rewritten between loads (even to the same size) is taken as it is now.
TEST_F(Panels, ALoadTakesTheResourceFileAsItIsNow)
{
    auto path = std::filesystem::temp_directory_path() / ("rt_again_" + std::to_string(::getpid()) + ".uir");
    struct Case {
        const char *text;
        int expected;  // RT_ERR_BAD_RESOURCE, or 1 for a panel titled by `title`
        const char *title;
    };
    const Case cases[] = {
        {R"({"panels":[{"id":1,"title":"one"}]})", 1, "one"},
        {R"({"panels":[{"id":1,"title":"two"}]})", 1, "two"},
        {R"({"panels":[{"id":1,"title":"two"}]})", 1, "two"},
        {R"({"panels":[{"id":1,"title":"two"}])", RT_ERR_BAD_RESOURCE, ""},
        {R"({"panels":[{"id":1,"title":"one"}]})", 1, "one"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        const int handle = LoadPanel(0, path.c_str(), 1);
        if (c.expected != 1) {
            EXPECT_EQ(handle, c.expected);
            continue;
        }
        ASSERT_GT(handle, 0);
        char title[32] = "";
        GetPanelAttribute(handle, ATTR_TITLE, title);
        EXPECT_STREQ(title, c.title);
        DiscardPanel(handle);
    }
    std::filesystem::remove(path);
}

TEST_F(Panels, EachLoadIsANewInstanceWithResourceDefaults)
{
    char text[16];
    SetCtrlVal(panel, STR_NAME, "changed");
    int second = LoadPanel(0, "rt_test.uir", MAINPAN);
    ASSERT_GT(second, 0);
    EXPECT_NE(second, panel);
    GetCtrlVal(second, STR_NAME, text);
    EXPECT_STREQ(text, "abc");
    GetCtrlVal(panel, STR_NAME, text);
    EXPECT_STREQ(text, "changed");
    char title[32];
    GetPanelAttribute(second, ATTR_TITLE, title);
    EXPECT_STREQ(title, "主面板");
    DiscardPanel(second);
}

// A text box shows a CR, alone or before a LF, as a line break; read back, the text is the bytes
// the program gave, set at once or added in pieces (a CR LF pair split between them too), and its
// length is theirs. A line the user adds is a LF line and leaves the other lines' breaks alone.
TEST_F(Panels, ATextBoxReadsBackEveryLineBreakAsItWasGiven)
{
    auto read = [&] {
        int length = -1;
        GetCtrlAttribute(panel, TEXTBOX_A, ATTR_STRING_TEXT_LENGTH, &length);
        std::vector<char> buffer(static_cast<std::size_t>(std::max(length, 0)) + 1, 'x');
        GetCtrlValStr(panel, TEXTBOX_A, buffer.data(), buffer.size());
        return std::string(buffer.data());
    };
    const std::string texts[] = {"注释\r", "a\rb", "a\r\nb", "行\r\n", "\r\n\r", "甲\r\r\n乙\n丙\r",
                                 "a\n\r", "\r", "无\xA1\x40形\r\n下一行\r"};
    for (const std::string &text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        ResetTextBox(panel, TEXTBOX_A, text.c_str());
        EXPECT_EQ(read(), text) << "set";
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            const bool atBreak = (cut > 0 && (text[cut - 1] == '\r' || text[cut - 1] == '\n')) ||
                                 (cut < text.size() && (text[cut] == '\r' || text[cut] == '\n'));
            if (!atBreak) continue;
            ResetTextBox(panel, TEXTBOX_A, "");
            SetCtrlVal(panel, TEXTBOX_A, text.substr(0, cut).c_str());
            SetCtrlVal(panel, TEXTBOX_A, text.substr(cut).c_str());
            EXPECT_EQ(read(), text) << "added in two pieces at " << cut;
        }
    }

    DisplayPanel(panel);
    ResetTextBox(panel, TEXTBOX_A, "一\r\n二\r三");
    ASSERT_TRUE(rt_test::pressKeys(panel, TEXTBOX_A, "End"));
    ASSERT_TRUE(rt_test::pressKeys(panel, TEXTBOX_A, "Return"));
    ASSERT_TRUE(rt_test::pressKeys(panel, TEXTBOX_A, "5"));
    EXPECT_EQ(read(), "一\n5\r\n二\r三");
}

TEST_F(Panels, ProgrammaticChangesFireNoCallbacks)
{
    DisplayPanel(panel);
    SetCtrlVal(panel, TOGGLE_A, 1);
    SetCtrlAttribute(panel, TOGGLE_A, ATTR_CTRL_VAL, 0);
    SetCtrlVal(panel, STR_NAME, "x");
    SetCtrlVal(panel, RING_TYPE, "int");
    SetCtrlVal(panel, NUM_U, 5u);
    CheckListItem(panel, LIST_PROG, 1, 1);
    SetCtrlIndex(panel, LIST_PROG, 1);
    ResetTextBox(panel, TEXTBOX_A, "");
    EXPECT_TRUE(g_events.empty());
}

TEST_F(Panels, UserClickOnToggleFlipsThenCommits)
{
    DisplayPanel(panel);
    int seen = -1;
    static int *seenPtr;
    seenPtr = &seen;
    InstallCtrlCallback(panel, TOGGLE_A, [](int p, int c, int e, void *, int, int) {
        if (e == EVENT_COMMIT) GetCtrlVal(p, c, seenPtr);
        return 0;
    }, nullptr);
    ASSERT_TRUE(rt_test::click(panel, TOGGLE_A));
    EXPECT_EQ(seen, 1);  // already on when the commit arrives
    ASSERT_TRUE(rt_test::click(panel, TOGGLE_A));
    EXPECT_EQ(seen, 0);
}

TEST_F(Panels, ClickGivesLeftClickThenCommit)
{
    DisplayPanel(panel);
    ASSERT_TRUE(rt_test::click(panel, BTN_OK));
    EXPECT_EQ(eventsOf(BTN_OK), (std::vector<Event>{{panel, BTN_OK, EVENT_LEFT_CLICK}, {panel, BTN_OK, EVENT_COMMIT}}));
}

TEST_F(Panels, TextBoxAppendsStringReplacesAndReadsAreBounded)
{
    SetCtrlVal(panel, TEXTBOX_A, "\n第二行");
    char text[64];
    GetCtrlVal(panel, TEXTBOX_A, text);
    EXPECT_STREQ(text, "第一行\n第二行");
    SetCtrlVal(panel, STR_NAME, "变量名字");
    char small[6];  // room for two Chinese characters and a half: the half is not copied
    GetCtrlValStr(panel, STR_NAME, small, sizeof small);
    EXPECT_STREQ(small, "变量");
}

TEST_F(Panels, AppendingFollowsTheEndOnlyForAViewThatWasThere)
{
    DisplayPanel(panel);
    auto append = [&](int from, int to) {
        for (int i = from; i <= to; ++i) SetCtrlVal(panel, TEXTBOX_A, ("\n第" + std::to_string(i) + "行").c_str());
    };
    auto inView = [&] { return rt_test::textBoxLinesInView(panel, TEXTBOX_A); };
    append(1, 60);
    std::vector<std::string> shown = inView();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "第60行");
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "第一行"), 0) << "the box is too tall for this test";

    // A reader who scrolled up keeps reading what they scrolled to.
    ASSERT_TRUE(rt_test::scrollTextBox(panel, TEXTBOX_A, 3));
    std::vector<std::string> reading = inView();
    ASSERT_NE(reading.back(), "第60行");
    append(61, 80);
    EXPECT_EQ(inView(), reading);

    // Back at the end, the view follows again.
    ASSERT_TRUE(rt_test::scrollTextBox(panel, TEXTBOX_A, -100));
    EXPECT_EQ(inView().back(), "第80行");
    append(81, 81);
    EXPECT_EQ(inView().back(), "第81行");
}

TEST_F(Panels, ABoxFilledWhileHiddenShowsItsEndWhenShown)
{
    for (int i = 1; i <= 60; ++i) SetCtrlVal(panel, TEXTBOX_A, ("\n第" + std::to_string(i) + "行").c_str());
    DisplayPanel(panel);
    std::vector<std::string> shown = rt_test::textBoxLinesInView(panel, TEXTBOX_A);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "第60行");
}

TEST_F(Panels, RingsAndNumericsKeepTheirValues)
{
    char value[16] = "";
    GetCtrlVal(panel, RING_TYPE, value);
    EXPECT_STREQ(value, "char");
    EXPECT_LT(SetCtrlVal(panel, RING_TYPE, "double"), 0);  // not an item: nothing changes
    GetCtrlVal(panel, RING_TYPE, value);
    EXPECT_STREQ(value, "char");
    unsigned crystal = 0;
    GetCtrlVal(panel, NUM_U, &crystal);
    EXPECT_EQ(crystal, 11059200u);
    SetCtrlVal(panel, NUM_U, 4294967295u);
    GetCtrlVal(panel, NUM_U, &crystal);
    EXPECT_EQ(crystal, 4294967295u);
    ClearListCtrl(panel, RING_TYPE);
    std::snprintf(value, sizeof value, "keep");
    EXPECT_LT(GetCtrlVal(panel, RING_TYPE, value), 0);
    EXPECT_STREQ(value, "keep");
}

TEST_F(Panels, UserPicksAndTypingCommit)
{
    DisplayPanel(panel);
    ASSERT_TRUE(rt_test::pickRingItem(panel, RING_TYPE, "整型"));
    char value[16];
    GetCtrlVal(panel, RING_TYPE, value);
    EXPECT_STREQ(value, "int");
    ASSERT_TRUE(rt_test::typeText(panel, STR_NAME, "新名字"));
    GetCtrlVal(panel, STR_NAME, value);
    EXPECT_STREQ(value, "新名字");
    auto ring = eventsOf(RING_TYPE);
    EXPECT_EQ(std::count(ring.begin(), ring.end(), Event{panel, RING_TYPE, EVENT_COMMIT}), 1);
    auto str = eventsOf(STR_NAME);
    EXPECT_EQ(std::count(str.begin(), str.end(), Event{panel, STR_NAME, EVENT_COMMIT}), 1);
}

TEST_F(Panels, TickingALineGivesMarkChangeThenCommit)
{
    DisplayPanel(panel);
    ASSERT_TRUE(rt_test::tickListLine(panel, LIST_PROG, 1));
    int checked = 0, count = 0;
    IsListItemChecked(panel, LIST_PROG, 1, &checked);
    GetNumCheckedItems(panel, LIST_PROG, &count);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(eventsOf(LIST_PROG),
              (std::vector<Event>{{panel, LIST_PROG, EVENT_MARK_STATE_CHANGE}, {panel, LIST_PROG, EVENT_COMMIT}}));
    SetListItemImage(panel, LIST_PROG, 0, VAL_MARKER);
    int image = 0;
    GetListItemImage(panel, LIST_PROG, 0, &image);
    EXPECT_EQ(image, VAL_MARKER);
}

// Rewinding leaves the items as they are and everything else as a cleared and refilled list has
// it: a pick of the line that was current is a pick again.
TEST_F(Panels, ARewoundListIsLikeARefilledOne)
{
    DisplayPanel(panel);
    ClearListCtrl(panel, LIST_PROG);
    for (int i = 0; i < 60; ++i) InsertListItem(panel, LIST_PROG, -1, ("行" + std::to_string(i)).c_str(), i);
    int fresh_image = -1;
    GetListItemImage(panel, LIST_PROG, 3, &fresh_image);
    ASSERT_TRUE(rt_test::tickListLine(panel, LIST_PROG, 2));
    SetListItemImage(panel, LIST_PROG, 3, VAL_MARKER);
    ASSERT_TRUE(rt_test::pickListLine(panel, LIST_PROG, 5));
    g_events.clear();

    EXPECT_EQ(RewindListCtrl(panel, LIST_PROG), 0);
    EXPECT_TRUE(g_events.empty());
    int count = -1, checked = -1, image = -1, index = 0;
    GetNumListItems(panel, LIST_PROG, &count);
    EXPECT_EQ(count, 60);
    char label[16];
    GetLabelFromIndex(panel, LIST_PROG, 59, label, sizeof label);
    EXPECT_STREQ(label, "行59");
    GetNumCheckedItems(panel, LIST_PROG, &checked);
    EXPECT_EQ(checked, 0);
    GetListItemImage(panel, LIST_PROG, 3, &image);
    EXPECT_EQ(image, fresh_image);
    GetCtrlIndex(panel, LIST_PROG, &index);
    EXPECT_EQ(index, -1);
    ASSERT_TRUE(rt_test::pickListLine(panel, LIST_PROG, 5));
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), Event{panel, LIST_PROG, EVENT_COMMIT}), 1);
    EXPECT_EQ(RewindListCtrl(panel, STR_NAME), RT_ERR_BAD_CTRL);
}

TEST_F(Panels, HiddenAndDimmedTargetsTakeNoInput)
{
    EXPECT_FALSE(rt_test::click(panel, BTN_OK));  // panel never shown
    DisplayPanel(panel);
    EXPECT_FALSE(rt_test::click(panel, BTN_DIM));
    SetCtrlAttribute(panel, BTN_OK, ATTR_VISIBLE, 0);
    EXPECT_FALSE(rt_test::click(panel, BTN_OK));
    EXPECT_TRUE(g_events.empty());
}

TEST_F(Panels, DimmedPanelBlocksControlsMenusAndShortcutsAndUndimKeepsOwnDimming)
{
    DisplayPanel(panel);
    SetPanelAttribute(panel, ATTR_DIMMED, 1);
    EXPECT_FALSE(rt_test::click(panel, BTN_OK));
    EXPECT_FALSE(rt_test::chooseMenuItem(panel, MENUBAR_open));
    EXPECT_FALSE(rt_test::pressShortcut(panel, "Ctrl+O"));
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(g_menuPicks.empty());
    SetPanelAttribute(panel, ATTR_DIMMED, 0);
    int dimmed = 0;
    GetCtrlAttribute(panel, BTN_DIM, ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, 1);
    EXPECT_FALSE(rt_test::click(panel, BTN_DIM));
    EXPECT_TRUE(rt_test::click(panel, BTN_OK));
    EXPECT_TRUE(rt_test::pressShortcut(panel, "Ctrl+O"));
    EXPECT_FALSE(rt_test::pressShortcut(panel, "Ctrl+T"));  // a dimmed item
    EXPECT_EQ(g_menuPicks, (std::vector<int>{MENUBAR_open}));
}

// Changes the program makes within one turn of the event loop are in force for the next input
// and the next picture, even before the loop runs.
TEST_F(Panels, ChangesWithinOneTurnHoldForTheNextInputAndPicture)
{
    DisplayPanel(panel);
    rt_test::processEvents();
    QImage plain = rt_test::grabControl(panel, BTN_OK);
    SetPanelAttribute(panel, ATTR_DIMMED, 1);
    EXPECT_NE(rt_test::grabControl(panel, BTN_OK), plain);
    SetPanelAttribute(panel, ATTR_DIMMED, 0);
    EXPECT_TRUE(rt_test::click(panel, BTN_OK));
    EXPECT_EQ(clicksOf(BTN_OK), (std::vector<Event>{{panel, BTN_OK, EVENT_LEFT_CLICK}, {panel, BTN_OK, EVENT_COMMIT}}));
    EXPECT_EQ(rt_test::grabControl(panel, BTN_OK), plain);
    SetPanelAttribute(panel, ATTR_DIMMED, 1);
    int dimmed = 0;
    GetPanelAttribute(panel, ATTR_DIMMED, &dimmed);
    EXPECT_EQ(dimmed, 1);
    EXPECT_FALSE(rt_test::click(panel, TOGGLE_A));
    SetPanelAttribute(panel, ATTR_DIMMED, 0);

    // A control placed far down widens the scroll range at once.
    SetPanelAttribute(panel, ATTR_SCROLL_BARS, VAL_VERT_SCROLL_BAR);
    rt_test::processEvents();
    int far = NewCtrl(panel, CTRL_COMMAND_BUTTON, "far", 3000, 10);
    ASSERT_GT(far, 0);
    InstallCtrlCallback(panel, far, rt_ctrl_cb, nullptr);
    ASSERT_TRUE(rt_test::scrollPanel(panel, 2600));
    int offset = 0;
    GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
    EXPECT_EQ(offset, 2600);
    SetCtrlAttribute(panel, far, ATTR_TOP, 5000);
    SetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, 4600);
    GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
    EXPECT_EQ(offset, 4600);
    EXPECT_TRUE(rt_test::click(panel, far));
    EXPECT_EQ(clicksOf(far), (std::vector<Event>{{panel, far, EVENT_LEFT_CLICK}, {panel, far, EVENT_COMMIT}}));
}

// The right button brings a control's own menu in some kinds; the program hears of the click
// all the same, once.
TEST_F(Panels, RightClickReachesEveryKind)
{
    DisplayPanel(panel);
    for (int control : {BTN_OK, TOGGLE_A, STR_NAME, TEXTBOX_A, RING_TYPE, LIST_PROG, NUM_U}) {
        g_events.clear();
        EXPECT_TRUE(rt_test::rightClick(panel, control));
        EXPECT_EQ(clicksOf(control), (std::vector<Event>{{panel, control, EVENT_RIGHT_CLICK}})) << "control " << control;
        EXPECT_EQ(eventsOf(0), (std::vector<Event>{})) << "the panel got the right click of " << control;
    }
    // Through the window, as the window system delivers it: to the innermost widget under the
    // mouse, with the context menu event that follows a right click.
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8(u8"主面板")) window = w;
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);  // as the user's window is when clicked in
    auto *list = window->findChild<QListWidget *>();
    auto *text = window->findChild<QPlainTextEdit *>();
    auto *line = window->findChild<QLineEdit *>();
    ASSERT_TRUE(list && text && line);
    const std::pair<int, QWidget *> targets[] = {{LIST_PROG, list->viewport()}, {TEXTBOX_A, text->viewport()}, {STR_NAME, line}};
    for (auto [control, inner] : targets) {
        g_events.clear();
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, inner->mapTo(window, inner->rect().center()));
        EXPECT_EQ(clicksOf(control), (std::vector<Event>{{panel, control, EVENT_RIGHT_CLICK}})) << "control " << control;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "a menu of Qt's own came up on " << control;
    }
}

// The canvas tells a pop-up's coming and going to its controls itself, leaving out plain buttons:
// the others hear of it once each, as from Qt.
TEST_F(Panels, ControlsOtherThanButtonsHearThatAPopupBlocksTheirWindow)
{
    DisplayPanel(panel);
    QWidget *window = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8(u8"主面板")) window = w;
    ASSERT_NE(window, nullptr);
    auto *list = window->findChild<QListWidget *>();
    ASSERT_NE(list, nullptr);
    struct Counter : QObject {
        int blocked = 0, unblocked = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            blocked += e->type() == QEvent::WindowBlocked;
            unblocked += e->type() == QEvent::WindowUnblocked;
            return false;
        }
    } counter;
    list->installEventFilter(&counter);
    int popup = LoadPanel(0, "rt_test.uir", POPPAN);
    InstallPopup(popup);
    rt_test::processEvents();
    EXPECT_EQ(counter.blocked, 1);
    EXPECT_FALSE(rt_test::click(panel, BTN_OK));
    RemovePopup(popup);
    rt_test::processEvents();
    EXPECT_EQ(counter.unblocked, 1);
    EXPECT_TRUE(rt_test::click(panel, BTN_OK));
    list->removeEventFilter(&counter);
    DiscardPanel(popup);
}

TEST_F(Panels, PopupsStackAndAnyCanBeHidden)
{
    DisplayPanel(panel);
    int first = LoadPanel(0, "rt_test.uir", POPPAN);
    int second = LoadPanel(0, "rt_test.uir", POPPAN);
    InstallPopup(first);
    InstallPopup(second);
    EXPECT_EQ(rt_test::topPopup(), second);
    EXPECT_FALSE(rt_test::click(panel, BTN_OK));
    EXPECT_FALSE(rt_test::click(first, BTN_POP));
    EXPECT_TRUE(rt_test::click(second, BTN_POP));
    HidePanel(first);  // not the top one
    EXPECT_EQ(rt_test::topPopup(), second);
    HidePanel(second);
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_TRUE(rt_test::click(panel, BTN_OK));
    DiscardPanel(first);
    DiscardPanel(second);
}

TEST_F(Panels, DiscardInsideOwnCallbackIsSafeAndHandlesGoStale)
{
    DisplayPanel(panel);
    g_discardOnCommit = BTN_OK;
    EXPECT_TRUE(rt_test::click(panel, BTN_OK));
    rt_test::processEvents();
    EXPECT_EQ(SetCtrlVal(panel, BTN_OK, 1), RT_ERR_BAD_CTRL);
    int other = LoadPanel(0, "rt_test.uir", MAINPAN);
    DisplayPanel(other);
    g_discardPanelOnCommit = true;
    EXPECT_TRUE(rt_test::click(other, TOGGLE_A));
    rt_test::processEvents();
    EXPECT_EQ(DisplayPanel(other), RT_ERR_BAD_PANEL);
    EXPECT_EQ(SetCtrlVal(other, STR_NAME, "x"), RT_ERR_BAD_PANEL);
    EXPECT_EQ(DiscardPanel(other), RT_ERR_BAD_PANEL);
    EXPECT_EQ(DiscardPanel(MAINPAN), RT_ERR_BAD_PANEL);  // a resource id is not a handle
    EXPECT_FALSE(rt_test::click(other, BTN_OK));
}

TEST_F(Panels, NewControlsTakeIdsAfterTheResourceIds)
{
    int a = NewCtrl(panel, CTRL_PICTURE_TOGGLE_BUTTON, "块", 50, 250);
    int b = NewCtrl(panel, CTRL_TEXT_MSG, "说明", 50, 300);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 13);
    DiscardCtrl(panel, a);
    EXPECT_EQ(NewCtrl(panel, CTRL_PICTURE_BUTTON, "", 0, 0), 12);
    EXPECT_EQ(NewCtrl(panel, CTRL_PICTURE_BUTTON, "", 0, 0), 14);
    DiscardCtrl(panel, b);
    EXPECT_EQ(NewCtrl(panel, CTRL_TEXT_MSG, "", 0, 0), 13);
    EXPECT_EQ(NewCtrl(panel, CTRL_TEXT_MSG, "", 0, 0), 15);
    b = 13;
    SetCtrlAttribute(panel, b, ATTR_LEFT, 300);
    int width = 0;
    GetCtrlAttribute(panel, b, ATTR_LEFT, &width);
    EXPECT_EQ(width, 300);
}

TEST_F(Panels, SetActiveCtrlFiresGotFocus)
{
    DisplayPanel(panel);
    SetActiveCtrl(panel, STR_NAME);
    EXPECT_EQ(eventsOf(STR_NAME), (std::vector<Event>{{panel, STR_NAME, EVENT_GOT_FOCUS}}));
}

TEST_F(Panels, TimersTickOnlyWhileEnabledAlsoOnHiddenPanels)
{
    rt_test::advanceTimers(2.5);
    EXPECT_EQ(eventsOf(TIMER_A).size(), 2u);
    SetCtrlAttribute(panel, TIMER_A, ATTR_ENABLED, 0);
    rt_test::advanceTimers(3.0);
    EXPECT_EQ(eventsOf(TIMER_A).size(), 2u);
    SetCtrlAttribute(panel, TIMER_A, ATTR_INTERVAL, 0.5);
    SetCtrlAttribute(panel, TIMER_A, ATTR_ENABLED, 1);
    rt_test::advanceTimers(1.0);
    EXPECT_EQ(eventsOf(TIMER_A).size(), 4u);
}

TEST_F(Panels, CloseBoxOnlyTellsTheProgram)
{
    DisplayPanel(panel);
    EXPECT_TRUE(rt_test::pressCloseBox(panel));
    EXPECT_EQ(eventsOf(0), (std::vector<Event>{{panel, 0, EVENT_CLOSE}}));
    int visible = 0;
    GetPanelAttribute(panel, ATTR_VISIBLE, &visible);
    EXPECT_EQ(visible, 1);
}

TEST_F(Panels, PopupMenuIdsAndItemCallbackBeforeReturn)
{
    int m1 = NewPopupMenu(), m2 = NewPopupMenu();
    EXPECT_EQ(m2, m1 + 1);
    EXPECT_GE(m1, 2);
    static std::vector<int> picked;
    picked.clear();
    NewPopupMenuItem(m2, "删除", [](int, int item, void *, int) { picked.push_back(item); }, nullptr);
    NewPopupMenuItem(m2, "插入", [](int, int item, void *, int) { picked.push_back(item); }, nullptr);
    rt_test::answerPopupMenu("插入");
    EXPECT_EQ(RunPopupMenu(m2, panel, 0, 0), 2);
    EXPECT_EQ(picked, (std::vector<int>{2}));
    rt_test::answerPopupMenuNone();
    EXPECT_EQ(RunPopupMenu(m2, panel, 0, 0), 0);
}

TEST_F(Panels, ToolbarButtonsCallTheirMenuItemAndObeyDimming)
{
    DisplayPanel(panel);
    int toolbar = 0;
    Toolbar_New(panel, GetPanelMenuBar(panel), "工具", 0, 300, 0, 0, 0, 0, &toolbar);
    Toolbar_InsertItem(toolbar, -1, kToolbarButton, 1, "打开", kMenuCallback, MENUBAR_open, nullptr, nullptr, "");
    Toolbar_Display(toolbar);
    EXPECT_TRUE(rt_test::pressToolbarButton(toolbar, 1));
    SetPanelAttribute(panel, ATTR_DIMMED, 1);
    EXPECT_FALSE(rt_test::pressToolbarButton(toolbar, 1));
    EXPECT_EQ(g_menuPicks, (std::vector<int>{MENUBAR_open}));
}

TEST_F(Panels, QuitBeforeRunReturnsAtOnce)
{
    QuitUserInterface(7);
    EXPECT_EQ(RunUserInterface(), 7);
}

TEST_F(Panels, PictureOfANeverShownPanelAndScreenshot)
{
    int bitmap = 0;
    ASSERT_EQ(GetScaledPanelDisplayBitmap(panel, VAL_FULL_PANEL, 0, 0, -1, -1, &bitmap), 0);
    int pic = NewCtrl(panel, CTRL_PICTURE, "", 0, 0);
    EXPECT_EQ(SetCtrlBitmap(panel, pic, 0, bitmap), 0);
    DiscardBitmap(bitmap);
    auto png = std::filesystem::temp_directory_path() / ("rt_panel_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(rt_test::grabPanel(panel, png.string()));
    QImage image(QString::fromStdString(png.string()));
    std::filesystem::remove(png);
    EXPECT_EQ(image.width(), 420);
    // Drawn text, not an empty canvas: more than one colour.
    QRgb first = image.pixel(0, image.height() - 1);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 3)
        for (int x = 0; x < image.width() && !varied; x += 3) varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied);
}

// A panel's picture in a picture control narrower than the panel is shown whole, scaled down to
// fit with its shape kept: as painted into the window, it is the panel's picture made smaller, its
// left edge (a value written there) included.
TEST_F(Panels, APictureWiderThanItsControlIsShownWholeScaledToFit)
{
    const int wide = NewPanel(0, "宽面板", 100, 100, 536, 520);
    // Fields down both sides, the left one holding a value, as a dialog's are.
    for (int left : {10, 400}) {
        const int field = NewCtrl(wide, CTRL_TEXT_BOX, "", 20, left);
        SetCtrlAttribute(wide, field, ATTR_WIDTH, 110);
        SetCtrlAttribute(wide, field, ATTR_HEIGHT, 500);
        if (left == 10) SetCtrlVal(wide, field, "50000");
    }
    DisplayPanel(wide);
    const int shows = NewPanel(0, "图", 100, 700, 400, 420);
    const int pic = NewCtrl(shows, CTRL_PICTURE, "", 8, 8);
    SetCtrlAttribute(shows, pic, ATTR_WIDTH, 404);
    SetCtrlAttribute(shows, pic, ATTR_HEIGHT, 350);
    DisplayPanel(shows);
    rt_test::processEvents();
    int bitmap = 0;
    ASSERT_EQ(GetScaledPanelDisplayBitmap(wide, VAL_VISIBLE_AREA, 0, 0, 536, 520, &bitmap), 0);
    ASSERT_EQ(SetCtrlBitmap(shows, pic, 0, bitmap), 0);
    DiscardBitmap(bitmap);
    rt_test::processEvents();

    const QImage shown = rt_test::shownOnScreen(shows, pic);
    ASSERT_EQ(shown.size(), QSize(404, 350));
    EXPECT_TRUE(rt_test::showsWholeScaled(shown, rt_test::grabControl(wide, 0)));
    DiscardPanel(wide);
    DiscardPanel(shows);
}

// A picture given to a button made in the same turn stays: the button's own look, applied when
// the turn is done, does not put its own (empty) picture back.
TEST_F(Panels, BitmapOfAButtonMadeInTheSameTurnStays)
{
    DisplayPanel(panel);
    rt_test::processEvents();
    int bitmap = 0;
    ASSERT_EQ(GetScaledPanelDisplayBitmap(panel, VAL_FULL_PANEL, 0, 0, -1, -1, &bitmap), 0);
    int pictured = NewCtrl(panel, CTRL_PICTURE_BUTTON, "", 10, 10);
    int plain = NewCtrl(panel, CTRL_PICTURE_BUTTON, "", 10, 60);
    EXPECT_EQ(SetCtrlBitmap(panel, pictured, 0, bitmap), 0);
    DiscardBitmap(bitmap);
    rt_test::processEvents();
    EXPECT_NE(rt_test::grabControl(panel, pictured), rt_test::grabControl(panel, plain));
}

// Pictures are kept by name; a file written again under that name is a new picture.
TEST_F(Panels, APictureFileWrittenAgainShowsItsNewPicture)
{
    DisplayPanel(panel);
    const auto file = std::filesystem::temp_directory_path() / ("rt_again_" + std::to_string(::getpid()) + ".png");
    const auto paint = [&](Qt::GlobalColor colour) {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    };
    const int button = NewCtrl(panel, CTRL_PICTURE_BUTTON, "", 10, 10);
    const int red = NewCtrl(panel, CTRL_PICTURE_BUTTON, "", 10, 60);
    paint(Qt::red);
    ASSERT_EQ(SetCtrlAttributeStr(panel, red, ATTR_IMAGE_FILE, file.string().c_str()), 0);
    ASSERT_EQ(SetCtrlAttributeStr(panel, button, ATTR_IMAGE_FILE, file.string().c_str()), 0);
    rt_test::processEvents();
    ASSERT_EQ(rt_test::grabControl(panel, button), rt_test::grabControl(panel, red));
    paint(Qt::blue);
    ASSERT_EQ(SetCtrlAttributeStr(panel, button, ATTR_IMAGE_FILE, file.string().c_str()), 0);
    rt_test::processEvents();
    EXPECT_NE(rt_test::grabControl(panel, button), rt_test::grabControl(panel, red));
    std::filesystem::remove(file);
}

// What the screenshot tests rely on: a picture that does not show the control is told apart.
TEST_F(Panels, APictureShowsAControlOnlyWhenItIsDrawn)
{
    const auto png = std::filesystem::temp_directory_path() / ("rt_shows_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(rt_test::grabPanel(panel, png.string()));
    EXPECT_TRUE(rt_test::pictureShows(png.string(), panel, BTN_OK));
    const QImage drawn(QString::fromStdString(png.string()));

    QImage blank(drawn.size(), QImage::Format_RGB32);
    blank.fill(drawn.pixel(drawn.width() - 1, drawn.height() - 1));
    ASSERT_TRUE(blank.save(QString::fromStdString(png.string()), "PNG"));
    EXPECT_FALSE(rt_test::pictureShows(png.string(), panel, BTN_OK));
    ASSERT_TRUE(drawn.copy(0, 0, drawn.width() / 2, drawn.height()).save(QString::fromStdString(png.string()), "PNG"));
    EXPECT_FALSE(rt_test::pictureShows(png.string(), panel, BTN_OK)) << "a picture of another size";
    std::filesystem::remove(png);
    EXPECT_FALSE(rt_test::pictureShows(png.string(), panel, BTN_OK)) << "no picture at all";
}

// What the window shows at a point of its canvas, as painted into its backing store (not drawn
// afresh as a grab is).
QColor shownAt(const char *title, QPoint at)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowTitle() != QString::fromUtf8(title)) continue;
        if (auto *bar = w->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly)) at.ry() += bar->height();
        return w->screen()->grabWindow(w->winId()).toImage().pixelColor(at);
    }
    return {};
}

QImage shownWindow(const char *title)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8(title))
            return w->screen()->grabWindow(w->winId()).toImage();
    return {};
}

// A press is drawn with the panel's next paint rather than at once; it is drawn all the same. So
// is the release, with what the click changed: a push button up again, a toggle on.
TEST_F(Panels, APressedButtonIsShownPressedOnceTheTurnEnds)
{
    const char *title = "pressed";
    SetPanelAttribute(panel, ATTR_TITLE, title);
    DisplayPanel(panel);
    struct Case {
        int kind;
        bool upAgain;  // let go, it looks as before the press
    };
    for (const Case &c : {Case{CTRL_COMMAND_BUTTON, true}, Case{CTRL_TOGGLE_BUTTON, false}}) {
        SCOPED_TRACE(c.kind);
        const int b = NewCtrl(panel, c.kind, "", 150, 300);
        SetCtrlAttribute(panel, b, ATTR_WIDTH, 60);
        SetCtrlAttribute(panel, b, ATTR_HEIGHT, 30);
        rt_test::processEvents();
        rt_test::processEvents();
        QPushButton *button = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == QString::fromUtf8(title))
                for (auto *p : w->findChildren<QPushButton *>())
                    if (p->isVisible() && p->geometry() == QRect(300, 150, 60, 30)) button = p;
        ASSERT_NE(button, nullptr);
        const QImage up = shownWindow(title);
        QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
        rt_test::processEvents();
        EXPECT_TRUE(button->isDown());
        EXPECT_NE(shownWindow(title), up);
        QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
        rt_test::processEvents();
        EXPECT_EQ(shownWindow(title) == up, c.upAgain);
        EXPECT_TRUE(rt_test::showsAsDrawn(panel, b));
        DiscardCtrl(panel, b);
        rt_test::processEvents();
    }
}

// A double click whose callback brings up a pop-up (a block's dialog) leaves no button held down
// behind it: the window shows the button as before, and so does the button once the pop-up goes.
TEST_F(Panels, AButtonDoubleClickedIntoAPopupIsNotLeftPressed)
{
    const char *title = "double clicked";
    SetPanelAttribute(panel, ATTR_TITLE, title);
    DisplayPanel(panel);
    const int popup = LoadPanel(0, "rt_test.uir", POPPAN);
    static int shown = 0;
    shown = popup;
    const int b = NewCtrl(panel, CTRL_COMMAND_BUTTON, "打开", 150, 300);
    SetCtrlAttribute(panel, b, ATTR_WIDTH, 60);
    SetCtrlAttribute(panel, b, ATTR_HEIGHT, 30);
    InstallCtrlCallback(panel, b, [](int, int, int event, void *, int, int) {
        if (event == EVENT_LEFT_DOUBLE_CLICK) InstallPopup(shown);
        return 0;
    }, nullptr);
    rt_test::processEvents();
    const QImage before = rt_test::shownOnScreen(panel, b);
    ASSERT_TRUE(rt_test::doubleClick(panel, b));
    ASSERT_EQ(rt_test::topPopup(), popup);
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8(title)) {
            for (auto *pressed : w->findChildren<QPushButton *>()) EXPECT_FALSE(pressed->isDown()) << "held down";
        }
    EXPECT_EQ(rt_test::shownOnScreen(panel, b), before) << "pop-up up";
    EXPECT_EQ(rt_test::grabControl(panel, b), before.convertToFormat(rt_test::grabControl(panel, b).format()))
        << "drawn afresh";
    RemovePopup(popup);
    EXPECT_EQ(rt_test::shownOnScreen(panel, b), before) << "pop-up gone";
    DiscardPanel(popup);
    DiscardCtrl(panel, b);
}

// Controls made, changed and discarded on a shown panel are painted when the turn ends, each
// change in its own turn too.
TEST_F(Panels, ChangesToControlsOfAShownPanelArePaintedWhenTheTurnEnds)
{
    const char *title = "canvas paint";
    SetPanelAttribute(panel, ATTR_TITLE, title);
    DisplayPanel(panel);
    rt_test::processEvents();
    const QPoint centre(300 + 30, 150 + 15);
    std::vector<int> made;
    for (int i = 0; i < 50; ++i) {  // many in one turn, the last one in view
        int top = i == 49 ? 150 : 400 + 40 * i;
        int b = NewCtrl(panel, CTRL_COMMAND_BUTTON, "", top, 300);
        ASSERT_GT(b, 0);
        SetCtrlAttribute(panel, b, ATTR_WIDTH, 60);
        SetCtrlAttribute(panel, b, ATTR_HEIGHT, 30);
        SetCtrlAttribute(panel, b, ATTR_CMD_BUTTON_COLOR, 0xFF0000);
        made.push_back(b);
    }
    int height = 0;
    GetPanelAttribute(panel, ATTR_HEIGHT, &height);
    ASSERT_GT(height, 150 + 30);
    rt_test::processEvents();
    rt_test::processEvents();
    EXPECT_EQ(shownAt(title, centre), QColor(Qt::red));
    struct Step {
        const char *what;
        void (*change)(int panel, int button);
        QColor shown;
    };
    const Step steps[] = {
        {"recoloured twice in one turn, the last colour shown",
         [](int p, int b) {
             SetCtrlAttribute(p, b, ATTR_CMD_BUTTON_COLOR, 0x00FF00);
             SetCtrlAttribute(p, b, ATTR_CMD_BUTTON_COLOR, 0x0000FF);
         },
         Qt::blue},
        {"moved away", [](int p, int b) { SetCtrlAttribute(p, b, ATTR_LEFT, 10); }, QColor()},
        {"moved back", [](int p, int b) { SetCtrlAttribute(p, b, ATTR_LEFT, 300); }, Qt::blue},
        {"hidden", [](int p, int b) { SetCtrlAttribute(p, b, ATTR_VISIBLE, 0); }, QColor()},
        {"shown", [](int p, int b) { SetCtrlAttribute(p, b, ATTR_VISIBLE, 1); }, Qt::blue},
        {"discarded", [](int p, int b) { DiscardCtrl(p, b); }, QColor()},
    };
    for (const Step &step : steps) {
        step.change(panel, made.back());
        rt_test::processEvents();
        rt_test::processEvents();
        const QColor shown = shownAt(title, centre);
        if (step.shown.isValid()) EXPECT_EQ(shown, step.shown) << step.what;
        else EXPECT_TRUE(shown != QColor(Qt::red) && shown != QColor(Qt::blue)) << step.what << ": " << shown.name().toStdString();
    }
}

// A text message takes the size of its text whenever the text changes, unless it was given a size.
TEST_F(Panels, TextMessagesFitTheirTextUnlessGivenASize)
{
    DisplayPanel(panel);
    const std::string text = "如果按键按下就点亮发光二极管 (P1.0)";
    const int made = NewCtrl(panel, CTRL_TEXT_MSG, "", 150, 10);
    const int sized = NewCtrl(panel, CTRL_TEXT_MSG, "", 180, 10);
    SetCtrlAttribute(panel, sized, ATTR_WIDTH, 40);
    struct Case {
        const char *what;
        int control;
        void (*set)(int panel, int control, const char *text);
    };
    auto value = [](int p, int c, const char *t) { SetCtrlVal(p, c, t); };
    auto label = [](int p, int c, const char *t) { SetCtrlAttribute(p, c, ATTR_LABEL_TEXT, t); };
    const Case fitted[] = {
        {"made empty, value set", made, value}, {"made empty, label set", made, label},
        {"from the resource without a size", TEXTMSG, value},
    };
    for (const Case &c : fitted) {
        c.set(panel, c.control, "");
        c.set(panel, c.control, text.c_str());
        int width = 0;
        GetCtrlAttribute(panel, c.control, ATTR_WIDTH, &width);
        EXPECT_GE(width, rt_test::textWidthIn(panel, c.control, text)) << c.what;
        c.set(panel, c.control, "短");
        GetCtrlAttribute(panel, c.control, ATTR_WIDTH, &width);
        EXPECT_LT(width, rt_test::textWidthIn(panel, c.control, text)) << c.what << ": shrinks with a shorter text";
    }
    for (const Case &c : {Case{"given a width", sized, value}, Case{"given a width", sized, label}}) {
        c.set(panel, c.control, text.c_str());
        int width = 0;
        GetCtrlAttribute(panel, c.control, ATTR_WIDTH, &width);
        EXPECT_EQ(width, 40) << c.what;
    }
}

// A value set on a control of a shown panel while its paint is held (here by an undimming, as a
// program's refresh does) is on screen once the loop has run, whatever kind the
// control is: list and text box views are not repainted with the canvas by themselves.
TEST_F(Panels, ValuesSetWhileThePaintIsHeldAreOnScreenWhenTheLoopHasRun)
{
    const int state = LoadPanel(0, "rt_test.uir", STATEPAN);
    ASSERT_GT(state, 0);
    InsertListItem(state, LIST_MARK, -1, "第一行", 1);
    InsertListItem(state, LIST_MARK, -1, "第二行", 2);
    InsertTableRows(state, TABLE_CELLS, -1, 2);
    DisplayPanel(state);
    rt_test::processEvents();
    struct Change {
        const char *what;
        int control;
        void (*change)(int panel);
    };
    const Change changes[] = {
        {"text box refilled", TEXTBOX_LOG, [](int p) { ResetTextBox(p, TEXTBOX_LOG, "第一行\n第二行"); }},
        {"text box added to", TEXTBOX_LOG, [](int p) { SetCtrlVal(p, TEXTBOX_LOG, "\n第三行"); }},
        {"text box emptied", TEXTBOX_LOG, [](int p) { ResetTextBox(p, TEXTBOX_LOG, ""); }},
        {"line ticked", LIST_MARK, [](int p) { CheckListItem(p, LIST_MARK, 1, 1); }},
        {"line marked", LIST_MARK, [](int p) { SetListItemImage(p, LIST_MARK, 0, VAL_MARKER); }},
        {"mark moved", LIST_MARK, [](int p) {
             SetListItemImage(p, LIST_MARK, 0, VAL_NO_IMAGE);
             SetListItemImage(p, LIST_MARK, 1, VAL_MARKER);
         }},
        {"line added", LIST_MARK, [](int p) { InsertListItem(p, LIST_MARK, -1, "第三行", 3); }},
        {"list emptied", LIST_MARK, [](int p) { ClearListCtrl(p, LIST_MARK); }},
        {"cell set", TABLE_CELLS, [](int p) { SetTableCellVal(p, TABLE_CELLS, 1, 1, "格子"); }},
        {"string set", STR_PORT, [](int p) { SetCtrlVal(p, STR_PORT, "COM3"); }},
    };
    // Held before the change, or after it (a list lays itself out later, then under the hold).
    for (bool holdFirst : {true, false})
        for (const Change &c : changes) {
            if (holdFirst) SetCtrlAttribute(state, BTN_STATE, ATTR_DIMMED, 0);
            c.change(state);
            if (!holdFirst) SetCtrlAttribute(state, BTN_STATE, ATTR_DIMMED, 0);
            EXPECT_TRUE(rt_test::showsAsDrawn(state, c.control)) << c.what << (holdFirst ? "" : ", held after");
        }
    DiscardPanel(state);
}

TEST_F(Panels, ClipboardRoundTripsGbk)
{
    ClipboardPutText("复制的文字");
    char *text = nullptr;
    int available = 0;
    ClipboardGetText(&text, &available);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(available, 1);
    EXPECT_STREQ(text, "复制的文字");
    free(text);
}

}  // namespace

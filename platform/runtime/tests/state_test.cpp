/*
 * Checks that a panel's control values survive being saved to a file and recalled, and how LEDs
 * and a toggle button react to being set and clicked. The state tests share one path:
 * changeEverything moves a panel away from its defaults, SavePanelState writes it,
 * RecallPanelState reads it into the same or a second panel, and snapshot reduces each panel to a
 * string to compare. The callbacks log into g_stateEvents, which a test clears just before the
 * step whose events matter. Each test gets an emptied folder of its own, removed again in
 * TearDown.
 */
#include "runtime.h"
#include "runtime_testing.h"
#include "rt_test_uir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Event {
    int control, event;
};
std::vector<Event> g_stateEvents;

int state_ctrl_cb(int, int control, int event, void *, int, int)
{
    // Mouse moves are left out, so that a passing pointer cannot upset a check for an empty list
    // or for the last event.
    if (event != EVENT_MOUSE_MOVE) g_stateEvents.push_back({control, event});
    return 0;
}
int state_panel_cb(int, int event, void *, int, int)
{
    // Control 0 marks an event of the panel itself.
    if (event != EVENT_MOUSE_MOVE) g_stateEvents.push_back({0, event});
    return 0;
}
RT_CALLBACK(state_ctrl_cb);
RT_CALLBACK(state_panel_cb);

namespace fs = std::filesystem;

// Every value the panel holds, as text, so two panels compare in one line.
std::string snapshot(int panel)
{
    // After changeEverything the text starts "ring=4 led=1 ledclick=1 check=0 toggle=1", and the
    // list part reads "list=2:" with a 1 as the first and third of its three check digits.
    std::string out;
    int n = 0;
    GetCtrlVal(panel, RING_PIN, &n);
    out += "ring=" + std::to_string(n);
    GetCtrlVal(panel, LED_ON, &n);
    out += " led=" + std::to_string(n);
    GetCtrlVal(panel, LED_CLICK, &n);
    out += " ledclick=" + std::to_string(n);
    GetCtrlVal(panel, CHECK_HEX, &n);
    out += " check=" + std::to_string(n);
    GetCtrlVal(panel, TOGGLE_RUN, &n);
    out += " toggle=" + std::to_string(n);
    double volts = 0;
    GetCtrlVal(panel, NUM_VOLT, &volts);
    out += " num=" + std::to_string(volts);
    // GetCtrlVal is given no size, so the texts these controls hold must stay below 200 bytes.
    char text[200] = "";
    GetCtrlVal(panel, STR_PORT, text);
    out += std::string(" str=") + text;
    GetCtrlVal(panel, TEXTBOX_LOG, text);
    out += std::string(" box=") + text;
    GetCtrlIndex(panel, LIST_MARK, &n);
    out += " list=" + std::to_string(n) + ":";
    for (int i = 0; i < 3; ++i) {
        IsListItemChecked(panel, LIST_MARK, i, &n);
        out += std::to_string(n);
    }
    GetNumTableRows(panel, TABLE_CELLS, &n);
    out += " rows=" + std::to_string(n);
    // Table rows and columns count from 1, list items from 0. The bar before each cell makes empty
    // cells visible, so a text that lands in the wrong cell changes the result.
    for (int row = 1; row <= n; ++row)
        for (int col = 1; col <= 2; ++col) {
            GetTableCellVal(panel, TABLE_CELLS, row, col, text, sizeof text);
            out += std::string("|") + text;
        }
    return out;
}

void changeEverything(int panel)
{
    SetCtrlVal(panel, RING_PIN, 4);
    SetCtrlVal(panel, LED_ON, 1);
    SetCtrlVal(panel, LED_CLICK, 1);
    SetCtrlVal(panel, CHECK_HEX, 0);
    SetCtrlVal(panel, TOGGLE_RUN, 1);
    SetCtrlVal(panel, NUM_VOLT, 2500.04);
    SetCtrlVal(panel, STR_PORT, "串口 COM3");
    ResetTextBox(panel, TEXTBOX_LOG, "第一行\n第二行");
    SetCtrlIndex(panel, LIST_MARK, 2);
    CheckListItem(panel, LIST_MARK, 0, 1);
    CheckListItem(panel, LIST_MARK, 2, 1);
    // The rows must exist before their cells are set. Each call adds two more, so a second call on
    // the same panel gives a different snapshot.
    InsertTableRows(panel, TABLE_CELLS, -1, 2);
    SetTableCellVal(panel, TABLE_CELLS, 1, 1, "如果");
    SetTableCellVal(panel, TABLE_CELLS, 2, 2, "结束如果");
}

class State : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        g_stateEvents.clear();
        // The process id keeps test programs running side by side apart; the removal clears what
        // an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / ("rt-state-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "io.inf").string();
        panel = LoadPanel(0, "rt_test.uir", STATEPAN);
        ASSERT_GT(panel, 0);
    }
    void TearDown() override
    {
        for (int p : {panel, other})
            if (p > 0) DiscardPanel(p);
        rt_test::processEvents();
        fs::remove_all(dir);
    }
    // Only the latest panel is remembered for TearDown, so a test that calls this repeatedly has
    // to discard the earlier ones itself.
    int fresh()
    {
        other = LoadPanel(0, "rt_test.uir", STATEPAN);
        return other;
    }
    fs::path dir;
    std::string file;
    int panel = 0, other = 0;
};

TEST_F(State, EveryKindOfValueComesBackInAFreshPanelWithoutEvents)
{
    changeEverything(panel);
    std::string saved = snapshot(panel);
    ASSERT_EQ(SavePanelState(panel, file.c_str(), 0), 0);

    int again = fresh();
    ASSERT_GT(again, 0);
    // If the two were equal already, the comparison after the recall would prove nothing.
    ASSERT_NE(snapshot(again), saved) << "the fresh panel should start from the resource defaults";
    // Cleared after loading, so that only events caused by the recall are counted.
    g_stateEvents.clear();
    EXPECT_EQ(RecallPanelState(again, file.c_str(), 0), 0);
    EXPECT_EQ(snapshot(again), saved);
    EXPECT_TRUE(g_stateEvents.empty()) << "recall fired " << g_stateEvents.size() << " events";
}

TEST_F(State, StatesByIndexLiveSideBySideInOneFile)
{
    std::string defaults = snapshot(panel);
    ASSERT_EQ(SavePanelState(panel, file.c_str(), 0), 0);
    changeEverything(panel);
    std::string changed = snapshot(panel);
    ASSERT_EQ(SavePanelState(panel, file.c_str(), 3), 0);

    // The panel holds the changed values at this point, so recalling state 0 must undo them, the
    // two inserted rows included, and recalling state 3 must bring them back.
    ASSERT_EQ(RecallPanelState(panel, file.c_str(), 0), 0);
    EXPECT_EQ(snapshot(panel), defaults);
    ASSERT_EQ(RecallPanelState(panel, file.c_str(), 3), 0);
    EXPECT_EQ(snapshot(panel), changed);
}

TEST_F(State, NothingUsableRecallsNothingAndSaysSoQuietly)
{
    // A state of this panel, to corrupt or to ask for under another index.
    changeEverything(panel);
    ASSERT_EQ(SavePanelState(panel, file.c_str(), 0), 0);
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char *what;
        std::string content;  // empty: no file at all
        int index;
    };
    // The state was saved under index 0, so the intact file asked for index 1 has nothing to give.
    // The padded case adds 4 MiB of blanks, which JSON allows after its text, so only the size can
    // be the ground for refusing it.
    const std::vector<Case> cases = {
        {"missing file", "", 0},
        {"not JSON", "PINSEL0=1\n", 0},
        {"truncated", good.substr(0, good.size() / 2), 0},
        {"JSON of something else", "{\"panels\": []}", 0},
        {"no such state", good, 1},
        {"blank file", " \n", 0},
        {"a good state padded past the size a state file may have", good + std::string(4 * 1024 * 1024, ' '), 0},
    };
    // One panel serves all cases; since a refused recall must leave it at its defaults, each case
    // starts from the same values.
    int target = fresh();
    ASSERT_GT(target, 0);
    std::string defaults = snapshot(target);
    for (const Case &c : cases) {
        std::string path = (dir / "case.inf").string();
        fs::remove(path);
        // The temporary stream is closed at the end of the statement, so the content is in the
        // file before the recall reads it.
        if (!c.content.empty()) std::ofstream(path, std::ios::binary) << c.content;
        g_stateEvents.clear();
        EXPECT_LT(RecallPanelState(target, path.c_str(), c.index), 0) << c.what;
        EXPECT_EQ(snapshot(target), defaults) << c.what;
        EXPECT_TRUE(rt_test::popups().empty()) << c.what << " showed a pop-up";
        EXPECT_TRUE(g_stateEvents.empty()) << c.what;
    }
}

TEST_F(State, AStateOfAnotherPanelIsNotRecalled)
{
    int main = LoadPanel(0, "rt_test.uir", MAINPAN);
    ASSERT_GT(main, 0);
    // The file is sound and does hold a state 0, but one of MAINPAN, so the recall below must fail
    // because of the panel.
    ASSERT_EQ(SavePanelState(main, file.c_str(), 0), 0);
    std::string defaults = snapshot(panel);
    EXPECT_LT(RecallPanelState(panel, file.c_str(), 0), 0);
    EXPECT_EQ(snapshot(panel), defaults);
    DiscardPanel(main);
}

TEST_F(State, AFailedSaveKeepsTheOldFile)
{
    ASSERT_EQ(SavePanelState(panel, file.c_str(), 0), 0);
    EXPECT_LT(SavePanelState(panel, (dir / "no-such-folder" / "io.inf").string().c_str(), 0), 0);
    if (::geteuid() != 0) {  // root writes anyway
        // The folder loses its write permission while io.inf keeps its own. Writing the file in
        // place would still work, so the failure expected below depends on the save having to
        // create something in the folder.
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
        changeEverything(panel);
        EXPECT_LT(SavePanelState(panel, file.c_str(), 0), 0);
        // Given back whatever the save returned, which is why the line above is an EXPECT: leaving
        // early would keep TearDown from emptying the folder.
        fs::permissions(dir, fs::perms::owner_all);
        int again = fresh();
        // The panel was still unchanged at the first save, so the old state equals the defaults of
        // a fresh panel.
        std::string defaults = snapshot(again);
        ASSERT_EQ(RecallPanelState(again, file.c_str(), 0), 0);
        EXPECT_EQ(snapshot(again), defaults) << "the old state should still be there";
    }
}

// A state file is the program's own: whatever was planted at its name is neither read from nor
// written through. A FIFO must not hold the program; a link leaves the file it leads to as it was.
TEST_F(State, ALinkOrFifoAtTheNameIsReplacedNotFollowed)
{
    const fs::path users = dir / "users notes.txt";
    struct Case {
        const char *what;
        void (*plant)(const fs::path &name, const fs::path &users);
    };
    const Case cases[] = {
        {"link to the user's file", [](const fs::path &name, const fs::path &to) { fs::create_symlink(to, name); }},
        {"link leading nowhere", [](const fs::path &name, const fs::path &to) { fs::create_symlink(to.string() + ".gone", name); }},
        {"FIFO", [](const fs::path &name, const fs::path &) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(users, std::ios::binary) << "the user's notes";
        const fs::path name = dir / "planted.inf";
        // Removes the link itself, not the file it leads to.
        fs::remove(name);
        c.plant(name, users);
        int target = fresh();
        ASSERT_GT(target, 0);
        const std::string defaults = snapshot(target);
        EXPECT_LT(RecallPanelState(target, name.c_str(), 0), 0);
        EXPECT_EQ(snapshot(target), defaults);

        changeEverything(panel);
        ASSERT_EQ(SavePanelState(panel, name.c_str(), 0), 0);
        // symlink_status looks at the name itself; a status that follows links would call a link
        // to the notes a regular file too.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
        std::ifstream in(users, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's notes");
        // Saving through the dangling link would have created this file.
        EXPECT_FALSE(fs::exists(users.string() + ".gone"));
        ASSERT_EQ(RecallPanelState(target, name.c_str(), 0), 0);
        // Compared with the panel as it is now, because its table grows by two rows on every pass.
        EXPECT_EQ(snapshot(target), snapshot(panel));
        DiscardPanel(target);
    }
}

TEST_F(State, RelativeNamesAreInTheCurrentDirectory)
{
    fs::path before = fs::current_path();
    fs::current_path(dir);
    changeEverything(panel);
    // An EXPECT, so that a failure still reaches the line that restores the directory; TearDown
    // removes the folder, which should not be the current one by then.
    EXPECT_EQ(SavePanelState(panel, "io.inf", 0), 0);
    fs::current_path(before);
    EXPECT_TRUE(fs::exists(dir / "io.inf"));
}

TEST_F(State, IndicatorLedShowsWhatTheProgramSetsAndIgnoresClicks)
{
    int on = -1;
    ASSERT_EQ(SetCtrlVal(panel, LED_ON, 1), 0);
    GetCtrlVal(panel, LED_ON, &on);
    EXPECT_EQ(on, 1);
    DisplayPanel(panel);
    g_stateEvents.clear();
    rt_test::click(panel, LED_ON);
    GetCtrlVal(panel, LED_ON, &on);
    EXPECT_EQ(on, 1) << "a click flipped an indicator";
    // Other events may follow a click on an indicator; only a commit is ruled out.
    for (auto &e : g_stateEvents) EXPECT_NE(e.event, EVENT_COMMIT) << "an indicator committed";

    g_stateEvents.clear();
    rt_test::click(panel, LED_CLICK);
    GetCtrlVal(panel, LED_CLICK, &on);
    EXPECT_EQ(on, 1) << "a click-toggling LED did not flip";
    ASSERT_FALSE(g_stateEvents.empty());
    EXPECT_EQ(g_stateEvents.back().event, EVENT_COMMIT);
}

TEST_F(State, AToggleSaysWhatItDoesNextWhetherSetOrClicked)
{
    DisplayPanel(panel);
    QPushButton *toggle = nullptr;
    // Finds the button through Qt by the title of its visible window, so the panel must be
    // displayed first. The last checkable push button wins, which suits a panel with just one.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QString::fromUtf8(u8"状态"))
            for (auto *b : w->findChildren<QPushButton *>())
                if (b->isCheckable()) toggle = b;
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->text(), QString::fromUtf8(u8"运行"));
    // The text names the next action: value 1 shows "停止" (stop) and value 0 shows "运行" (run). The
    // click then takes it from 1 back to 0.
    SetCtrlVal(panel, TOGGLE_RUN, 1);
    EXPECT_EQ(toggle->text(), QString::fromUtf8(u8"停止"));
    rt_test::click(panel, TOGGLE_RUN);
    EXPECT_EQ(toggle->text(), QString::fromUtf8(u8"运行"));
    char label[32] = "";
    // The label attribute must follow as well. It is compared with a plain literal, in the
    // program's own encoding, while the widget's text goes through UTF-8.
    GetCtrlAttribute(panel, TOGGLE_RUN, ATTR_LABEL_TEXT, label);
    EXPECT_STREQ(label, "运行");
}

}  // namespace

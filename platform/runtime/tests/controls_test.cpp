#include "runtime.h"
#include "runtime_testing.h"
#include "rt_test_uir.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QApplication>
#include <QImage>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include <unistd.h>

namespace {

struct Event {
    int control, event, data1, data2;
    bool operator==(const Event &) const = default;
};
std::vector<Event> g_kindEvents;

int kinds_ctrl_cb(int, int control, int event, void *, int data1, int data2)
{
    g_kindEvents.push_back({control, event, data1, data2});
    return 0;
}
int kinds_panel_cb(int, int event, void *, int data1, int data2)
{
    g_kindEvents.push_back({0, event, data1, data2});
    return 0;
}
RT_CALLBACK(kinds_ctrl_cb);
RT_CALLBACK(kinds_panel_cb);

// Text as UTF-8 bytes, whatever the execution character set.
std::string utf8(const char8_t *text) { return reinterpret_cast<const char *>(text); }

class Kinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        g_kindEvents.clear();
        panel = LoadPanel(0, "rt_test.uir", KINDPAN);
        ASSERT_GT(panel, 0);
    }
    void TearDown() override
    {
        DiscardPanel(panel);
        rt_test::processEvents();
    }
    // Events of one control (0: the panel), without the mouse moves a click brings along.
    std::vector<int> eventsOf(int control, bool withMoves = false) const
    {
        std::vector<int> out;
        for (auto &e : g_kindEvents)
            if (e.control == control && (withMoves || e.event != EVENT_MOUSE_MOVE)) out.push_back(e.event);
        return out;
    }
    std::string cell(int row, int column, std::size_t size = 100)
    {
        std::vector<char> buffer(size, 'x');
        if (GetTableCellVal(panel, TABLE_PAIR, row, column, buffer.data(), size) < 0) return "<error>";
        return buffer.data();
    }
    int panel = 0;
};

TEST_F(Kinds, TableRowsAndCells)
{
    int rows = -1;
    GetNumTableRows(panel, TABLE_PAIR, &rows);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(DeleteTableRows(panel, TABLE_PAIR, 1, -1), 0);  // nothing to delete is fine
    ASSERT_EQ(InsertTableRows(panel, TABLE_PAIR, -1, 2), 0);
    EXPECT_EQ(SetTableCellVal(panel, TABLE_PAIR, 1, 1, "如果开始"), 0);
    EXPECT_EQ(SetTableCellVal(panel, TABLE_PAIR, 2, 2, "循环结束"), 0);
    EXPECT_EQ(cell(1, 1), "如果开始");
    EXPECT_EQ(cell(1, 2), "");                                // never set
    EXPECT_EQ(cell(2, 2, 6), "循环");                         // 5 bytes fit, the third character does not
    // Outside the table: an error, nothing changed.
    EXPECT_EQ(SetTableCellVal(panel, TABLE_PAIR, 3, 1, "x"), RT_ERR_BAD_VALUE);
    EXPECT_EQ(SetTableCellVal(panel, TABLE_PAIR, 1, 3, "x"), RT_ERR_BAD_VALUE);
    EXPECT_EQ(cell(0, 1), "<error>");
    // A row put before row 1 pushes the others down.
    InsertTableRows(panel, TABLE_PAIR, 1, 1);
    GetNumTableRows(panel, TABLE_PAIR, &rows);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(cell(2, 1), "如果开始");
    EXPECT_EQ(DeleteTableRows(panel, TABLE_PAIR, 2, 1), 0);
    EXPECT_EQ(cell(2, 2), "循环结束");
    EXPECT_EQ(DeleteTableRows(panel, TABLE_PAIR, 1, -1), 0);
    GetNumTableRows(panel, TABLE_PAIR, &rows);
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(g_kindEvents.empty()) << "the program's changes fired callbacks";
    EXPECT_EQ(InsertTableRows(panel, STR_COMBO, -1, 1), RT_ERR_BAD_CTRL);
}

TEST_F(Kinds, ComboBoxOnAStringControl)
{
    DisplayPanel(panel);
    SetCtrlAttribute(panel, STR_COMBO, ATTR_DIMMED, 1);
    ASSERT_EQ(Combo_NewComboBox(panel, STR_COMBO), 0);
    char text[100];
    GetCtrlVal(panel, STR_COMBO, text);
    EXPECT_STREQ(text, "初值");
    EXPECT_FALSE(rt_test::acceptsInput(panel, STR_COMBO)) << "dimming lost by the change to a combo box";
    SetCtrlAttribute(panel, STR_COMBO, ATTR_DIMMED, 0);
    Combo_InsertComboItem(panel, STR_COMBO, -1, "延时函数");
    Combo_InsertComboItem(panel, STR_COMBO, -1, "串口发送");
    Combo_InsertComboItem(panel, STR_COMBO, 0, "初始化");
    int index = 99;
    Combo_GetIndexFromValue(panel, STR_COMBO, &index, "串口发送");
    EXPECT_EQ(index, 2);
    Combo_GetIndexFromValue(panel, STR_COMBO, &index, "没有");
    EXPECT_EQ(index, -1);
    GetCtrlVal(panel, STR_COMBO, text);
    EXPECT_STREQ(text, "初值") << "inserting items changed the text";
    EXPECT_TRUE(g_kindEvents.empty());

    // A pick sets the text and commits; typing commits when the field is left.
    ASSERT_TRUE(rt_test::pickRingItem(panel, STR_COMBO, "延时函数"));
    GetCtrlVal(panel, STR_COMBO, text);
    EXPECT_STREQ(text, "延时函数");
    EXPECT_EQ(eventsOf(STR_COMBO), (std::vector<int>{EVENT_COMMIT}));
    ASSERT_TRUE(rt_test::typeText(panel, STR_COMBO, "自定义"));
    GetCtrlVal(panel, STR_COMBO, text);
    EXPECT_STREQ(text, "自定义");
    std::vector<int> events = eventsOf(STR_COMBO);
    EXPECT_EQ(std::count(events.begin(), events.end(), EVENT_COMMIT), 2);

    SetCtrlVal(panel, STR_COMBO, "程序");
    GetCtrlVal(panel, STR_COMBO, text);
    EXPECT_STREQ(text, "程序");
    EXPECT_EQ(Combo_DeleteComboItem(panel, STR_COMBO, 1, 5), 0);  // to the end
    Combo_GetIndexFromValue(panel, STR_COMBO, &index, "初始化");
    EXPECT_EQ(index, 0);
    Combo_GetIndexFromValue(panel, STR_COMBO, &index, "延时函数");
    EXPECT_EQ(index, -1);
    EXPECT_EQ(Combo_DeleteComboItem(panel, STR_COMBO, 3, 1), RT_ERR_BAD_VALUE);
    EXPECT_EQ(Combo_NewComboBox(panel, TABLE_PAIR), RT_ERR_BAD_CTRL);
}

TEST_F(Kinds, TypedTextWithoutGbkFormIsRefusedWhereItWasTyped)
{
    DisplayPanel(panel);
    int box = NewCtrl(panel, CTRL_TEXT_BOX, "说明", 150, 220);
    InstallCtrlCallback(panel, box, kinds_ctrl_cb, nullptr);
    auto refusals = [] {
        int n = 0;
        for (auto &p : rt_test::popups())
            if (p.api == "InputRefused") {
                ++n;
                EXPECT_EQ(p.text, "输入中含有GBK字符集以外的字符，无法保存，已被拒绝。");
            }
        return n;
    };
    char text[100];
    // U+1F600 and U+D55C have no GBK form; the Chinese and the Greek letters have one.
    ASSERT_TRUE(rt_test::typeTextUtf8(panel, STR_COMBO, utf8(u8"温度\U0001F600α\uD55C")));
    GetCtrlVal(panel, STR_COMBO, text);
    EXPECT_STREQ(text, "温度α");
    EXPECT_EQ(refusals(), 2);
    EXPECT_EQ(eventsOf(STR_COMBO), (std::vector<int>{EVENT_GOT_FOCUS, EVENT_COMMIT, EVENT_LOST_FOCUS}))
        << "what was kept still commits";
    ASSERT_TRUE(rt_test::typeTextUtf8(panel, box, utf8(u8"行\U0001F600")));
    GetCtrlVal(panel, box, text);
    EXPECT_STREQ(text, "行");
    EXPECT_EQ(refusals(), 3);

    QGuiApplication::clipboard()->setText(QString::fromUtf8(u8"粘贴\U0001F600"));
    ASSERT_TRUE(rt_test::pasteInto(panel, box));
    GetCtrlVal(panel, box, text);
    EXPECT_STREQ(text, "行") << "a paste with such characters went in";
    Combo_NewComboBox(panel, STR_COMBO);
    ASSERT_TRUE(rt_test::pasteInto(panel, STR_COMBO));
    GetCtrlVal(panel, STR_COMBO, text);
    EXPECT_STREQ(text, "温度α");
    EXPECT_EQ(refusals(), 5);
    QGuiApplication::clipboard()->setText(QString::fromUtf8(u8"粘贴"));
    ASSERT_TRUE(rt_test::pasteInto(panel, box));
    GetCtrlVal(panel, box, text);
    EXPECT_STREQ(text, "行粘贴");
    EXPECT_EQ(refusals(), 5);
}

// A skin is an application style sheet; the program's colours must still show through it.
TEST_F(Kinds, ColoursShowUnderAnApplicationStyleSheet)
{
    qApp->setStyleSheet(QStringLiteral("QPushButton{background-color:#202020;color:#ffffff;}"
                                       "QLabel{background-color:#303030;} QLineEdit{background-color:#404040;}"));
    struct Restore { ~Restore() { qApp->setStyleSheet(QString()); } } restore;
    DisplayPanel(panel);
    int toggle = NewCtrl(panel, CTRL_PICTURE_TOGGLE_BUTTON, "", 200, 10);
    int message = NewCtrl(panel, CTRL_TEXT_MSG, "注释", 200, 100);
    SetCtrlAttribute(panel, toggle, ATTR_CMD_BUTTON_COLOR, 0x00C000);
    SetCtrlAttribute(panel, toggle, ATTR_ON_COLOR, 0x0000C0);
    SetCtrlAttribute(panel, message, ATTR_TEXT_BGCOLOR, 0xFFFFFF);
    SetCtrlAttribute(panel, STR_COMBO, ATTR_TEXT_BGCOLOR, 0xFFFF00);
    auto colourAt = [&](int control, int x, int y) {
        QImage image = rt_test::grabControl(panel, control);
        return image.isNull() ? 0u : image.pixel(x, y) & 0xFFFFFFu;
    };
    EXPECT_EQ(colourAt(toggle, 18, 18), 0x00C000u);
    SetCtrlVal(panel, toggle, 1);
    EXPECT_EQ(colourAt(toggle, 18, 18), 0x0000C0u);
    EXPECT_EQ(colourAt(message, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(colourAt(STR_COMBO, 5, 5), 0xFFFF00u);
    int value = 0;
    GetCtrlAttribute(panel, message, ATTR_TEXT_BGCOLOR, &value);
    EXPECT_EQ(value, 0xFFFFFF);
    // The colour stays with a string control that becomes a combo box.
    Combo_NewComboBox(panel, STR_COMBO);
    EXPECT_EQ(colourAt(STR_COMBO, 5, 5), 0xFFFF00u);
}

// A coloured button: a flat face with a grey border, on when checked in its on colour with a
// sunken border. It looks so under a skin too, whether the skin came before the colours or
// after, and once the skin is gone; it keeps the colours when another button that had the same
// ones goes.
TEST_F(Kinds, ColouredButtonKeepsFaceAndBorderUnderAnySkin)
{
    const QString skins[] = {QString(), QStringLiteral("QPushButton{background-color:#202020;color:#ffffff;padding:3px;}"
                                                       "QPushButton:checked{border:3px solid #ff0000;}")};
    struct Pixel {
        int x, y;
        unsigned off, on;
    };
    const Pixel pixels[] = {
        {0, 5, 0x707070, 0x505050},  {1, 5, 0x00C000, 0x505050},  {2, 5, 0x00C000, 0x0000C0},
        {36, 5, 0x707070, 0x787878}, {35, 5, 0x00C000, 0x787878}, {5, 0, 0x707070, 0x505050},
        {5, 36, 0x707070, 0x787878}, {18, 18, 0x00C000, 0x0000C0},
    };
    struct Restore { ~Restore() { qApp->setStyleSheet(QString()); } } restore;
    DisplayPanel(panel);
    for (bool skinFirst : {true, false})
        for (const QString &skin : skins) {
            const std::string what = (skin.isEmpty() ? "no skin" : "skin") + std::string(skinFirst ? " first" : " after");
            qApp->setStyleSheet(skinFirst ? skin : QString());
            int gone = NewCtrl(panel, CTRL_PICTURE_TOGGLE_BUTTON, "", 200, 10);
            int kept = NewCtrl(panel, CTRL_PICTURE_TOGGLE_BUTTON, "", 200, 60);
            for (int button : {gone, kept}) {
                SetCtrlAttribute(panel, button, ATTR_CMD_BUTTON_COLOR, 0x00C000);
                SetCtrlAttribute(panel, button, ATTR_ON_COLOR, 0x0000C0);
            }
            rt_test::processEvents();
            if (!skinFirst) qApp->setStyleSheet(skin);
            DiscardCtrl(panel, gone);
            rt_test::processEvents();
            for (int on : {0, 1}) {
                SetCtrlVal(panel, kept, on);
                QImage image = rt_test::grabControl(panel, kept);
                ASSERT_EQ(image.size(), QSize(37, 37));
                for (const Pixel &p : pixels)
                    EXPECT_EQ(image.pixel(p.x, p.y) & 0xFFFFFFu, on ? p.on : p.off)
                        << what << (on ? ", on" : ", off") << " at " << p.x << "," << p.y;
            }
            qApp->setStyleSheet(QString());  // the skin taken off again
            EXPECT_EQ(rt_test::grabControl(panel, kept).pixel(18, 18) & 0xFFFFFFu, 0x0000C0u) << what << ", skin off";
            SetCtrlAttribute(panel, kept, ATTR_CMD_BUTTON_COLOR, -1);
            SetCtrlAttribute(panel, kept, ATTR_ON_COLOR, -1);
            QImage plain = rt_test::grabControl(panel, kept);
            EXPECT_NE(plain.pixel(18, 18) & 0xFFFFFFu, 0x0000C0u) << what << ": the colour stayed when taken away";
            EXPECT_NE(plain.pixel(0, 5) & 0xFFFFFFu, 0x505050u) << what << ": the border stayed when the colour was taken away";
            DiscardCtrl(panel, kept);
        }
}

// Two frames of 2x2 pixels, red then blue, a tenth of a second each, looping.
const unsigned char kAnimation[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x02, 0x00, 0x80, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00,
    0xFF, 0x21, 0xFF, 0x0B, 0x4E, 0x45, 0x54, 0x53, 0x43, 0x41, 0x50, 0x45, 0x32, 0x2E, 0x30, 0x03, 0x01, 0x00,
    0x00, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x02,
    0x00, 0x00, 0x02, 0x03, 0x04, 0x08, 0x14, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x2C, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x02, 0x03, 0x4C, 0x98, 0x14, 0x00, 0x3B};

TEST_F(Kinds, AnimatedPicturePlaysStillPictureStaysStill)
{
    DisplayPanel(panel);
    auto dir = std::filesystem::temp_directory_path() / ("rt_anim_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "wait.gif", std::ios::binary).write(reinterpret_cast<const char *>(kAnimation), sizeof kAnimation);
    QImage still(2, 2, QImage::Format_RGB32);
    still.fill(QColor(0, 0xFF, 0));
    still.save(QString::fromStdString((dir / "still.bmp").string()));
    // The colours the middle of the picture shows over half a second.
    auto coloursSeen = [&] {
        std::set<unsigned> seen;
        for (int i = 0; i < 25; ++i) {
            seen.insert(rt_test::grabControl(panel, PICTURE_WAIT).pixel(59, 44) & 0xFFFFFFu);
            Delay(0.02);
        }
        return seen;
    };
    SetCtrlAttribute(panel, PICTURE_WAIT, ATTR_IMAGE_FILE, (dir / "wait.gif").c_str());
    EXPECT_EQ(coloursSeen(), (std::set<unsigned>{0xFF0000u, 0x0000FFu}));
    SetCtrlAttribute(panel, PICTURE_WAIT, ATTR_IMAGE_FILE, (dir / "still.bmp").c_str());
    EXPECT_EQ(coloursSeen(), (std::set<unsigned>{0x00FF00u}));
    std::filesystem::remove_all(dir);
}

TEST_F(Kinds, MouseMovesReachControlThenPanelInPanelCoordinates)
{
    DisplayPanel(panel);
    ASSERT_TRUE(rt_test::mouseMove(panel, BTN_TIP, 5, 7));
    int top = 0, left = 0;
    GetCtrlAttribute(panel, BTN_TIP, ATTR_TOP, &top);
    GetCtrlAttribute(panel, BTN_TIP, ATTR_LEFT, &left);
    EXPECT_EQ(g_kindEvents, (std::vector<Event>{{BTN_TIP, EVENT_MOUSE_MOVE, top + 7, left + 5},
                                                 {0, EVENT_MOUSE_MOVE, top + 7, left + 5}}));
    g_kindEvents.clear();
    ASSERT_TRUE(rt_test::mouseMove(panel, 0, 30, 200));
    EXPECT_EQ(g_kindEvents, (std::vector<Event>{{0, EVENT_MOUSE_MOVE, 200, 30}}));
    g_kindEvents.clear();
    SetCtrlAttribute(panel, BTN_TIP, ATTR_DIMMED, 1);
    EXPECT_FALSE(rt_test::mouseMove(panel, BTN_TIP, 5, 7));
    EXPECT_TRUE(g_kindEvents.empty());
}

TEST_F(Kinds, ClickCountsOnceWhereItLands)
{
    DisplayPanel(panel);
    int text = NewCtrl(panel, CTRL_TEXT_MSG, "文字", 200, 100);
    InstallCtrlCallback(panel, text, kinds_ctrl_cb, nullptr);
    ASSERT_TRUE(rt_test::click(panel, text));   // a text message leaves the click to its parents
    EXPECT_EQ(eventsOf(text), (std::vector<int>{EVENT_LEFT_CLICK}));
    EXPECT_EQ(eventsOf(0), (std::vector<int>{})) << "the panel got the control's click again";
    // The middle of the panel, where the browser stands, made free.
    SetCtrlAttribute(panel, WEB_AD, ATTR_VISIBLE, 0);
    ASSERT_TRUE(rt_test::click(panel, 0));
    EXPECT_EQ(eventsOf(0), (std::vector<int>{EVENT_LEFT_CLICK}));
}

TEST_F(Kinds, MovableControlsAreDraggedWithCtrlAndSizedWithCtrlShift)
{
    DisplayPanel(panel);
    ASSERT_EQ(MakeMovableCtrl(panel, -1, "", 1, 1, 1, 1), 0);
    int later = NewCtrl(panel, CTRL_COMMAND_BUTTON, "后来", 100, 150);  // not there at the call
    InstallCtrlCallback(panel, later, kinds_ctrl_cb, nullptr);
    auto geometry = [&](int control) {
        std::vector<int> g(4);
        GetCtrlAttribute(panel, control, ATTR_TOP, &g[0]);
        GetCtrlAttribute(panel, control, ATTR_LEFT, &g[1]);
        GetCtrlAttribute(panel, control, ATTR_WIDTH, &g[2]);
        GetCtrlAttribute(panel, control, ATTR_HEIGHT, &g[3]);
        return g;
    };
    std::vector<int> tip = geometry(BTN_TIP);
    ASSERT_TRUE(rt_test::dragControl(panel, BTN_TIP, -30, 20, false));
    EXPECT_EQ(geometry(BTN_TIP), (std::vector<int>{tip[0] + 20, tip[1] - 30, tip[2], tip[3]}));
    ASSERT_TRUE(rt_test::dragControl(panel, BTN_TIP, 20, 10, true));
    EXPECT_EQ(geometry(BTN_TIP), (std::vector<int>{tip[0] + 20, tip[1] - 30, tip[2] + 20, tip[3] + 10}));
    EXPECT_TRUE(eventsOf(BTN_TIP).empty()) << "a drag clicked the control";

    // A control with a caption takes it along; the panel keeps what it holds.
    std::vector<int> combo = geometry(STR_COMBO);
    int top = 0, labelTop = 0;
    rt_test::dragControl(panel, STR_COMBO, 0, -2000, false);
    GetCtrlAttribute(panel, STR_COMBO, ATTR_TOP, &top);
    EXPECT_EQ(top, 0);
    GetCtrlBoundingRect(panel, STR_COMBO, &labelTop, nullptr, nullptr, nullptr);
    EXPECT_LT(labelTop, top) << "the caption stayed behind";
    int width = 0, room = 0;
    GetPanelAttribute(panel, ATTR_WIDTH, &room);
    rt_test::dragControl(panel, STR_COMBO, 2000, 0, true);
    GetCtrlAttribute(panel, STR_COMBO, ATTR_WIDTH, &width);
    EXPECT_LE(combo[1] + width, room) << "sized past the panel's edge";
    EXPECT_GT(combo[1] + width, room - 40);

    std::vector<int> fresh = geometry(later);
    rt_test::dragControl(panel, later, 50, 50, false);
    EXPECT_EQ(geometry(later), fresh);
    // A control made later takes the press as a click (released off the button: no commit).
    EXPECT_EQ(eventsOf(later), (std::vector<int>{EVENT_LEFT_CLICK}));

    // Dimmed controls stay where they are.
    SetCtrlAttribute(panel, BTN_TIP, ATTR_DIMMED, 1);
    tip = geometry(BTN_TIP);
    EXPECT_FALSE(rt_test::dragControl(panel, BTN_TIP, 10, 10, false));
    EXPECT_EQ(geometry(BTN_TIP), tip);
}

TEST_F(Kinds, UserScrollGivesVscrollProgramScrollGivesNothing)
{
    DisplayPanel(panel);
    int offset = -1;
    GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
    EXPECT_EQ(offset, 0);
    ASSERT_TRUE(rt_test::scrollPanel(panel, 120));
    GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
    EXPECT_EQ(offset, 120);
    EXPECT_EQ(g_kindEvents, (std::vector<Event>{{0, EVENT_VSCROLL, 120, 0}}));
    // Control tops stay in panel coordinates while the view moves.
    int top = 0;
    GetCtrlAttribute(panel, BTN_FAR, ATTR_TOP, &top);
    EXPECT_EQ(top, 600);
    g_kindEvents.clear();
    SetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, 200);
    rt_test::processEvents();
    GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
    EXPECT_EQ(offset, 200);
    EXPECT_TRUE(g_kindEvents.empty());
    // Without a bar there is no offset.
    SetPanelAttribute(panel, ATTR_SCROLL_BARS, VAL_NO_SCROLL_BARS);
    GetPanelAttribute(panel, ATTR_VSCROLL_OFFSET, &offset);
    EXPECT_EQ(offset, 0);
    EXPECT_FALSE(rt_test::scrollPanel(panel, 50));
}

TEST_F(Kinds, PanelPositionAndSizeReadBackAsSet)
{
    int top, left, width, height;
    GetPanelAttribute(panel, ATTR_TOP, &top);
    GetPanelAttribute(panel, ATTR_LEFT, &left);
    GetPanelAttribute(panel, ATTR_WIDTH, &width);
    GetPanelAttribute(panel, ATTR_HEIGHT, &height);
    EXPECT_EQ((std::vector<int>{top, left, width, height}), (std::vector<int>{60, 80, 360, 240}));
    DisplayPanel(panel);
    SetPanelAttribute(panel, ATTR_TOP, 15);
    SetPanelAttribute(panel, ATTR_LEFT, 25);
    SetPanelAttribute(panel, ATTR_WIDTH, 510);
    SetPanelAttribute(panel, ATTR_HEIGHT, 600);
    rt_test::processEvents();
    GetPanelAttribute(panel, ATTR_TOP, &top);
    GetPanelAttribute(panel, ATTR_LEFT, &left);
    GetPanelAttribute(panel, ATTR_WIDTH, &width);
    GetPanelAttribute(panel, ATTR_HEIGHT, &height);
    EXPECT_EQ((std::vector<int>{top, left, width, height}), (std::vector<int>{15, 25, 510, 600}));
    SetPanelPos(panel, 33, 44);
    GetPanelAttribute(panel, ATTR_TOP, &top);
    GetPanelAttribute(panel, ATTR_LEFT, &left);
    EXPECT_EQ(top, 33);
    EXPECT_EQ(left, 44);

    // The height is the panel's own, below its menu bar.
    int withMenu = LoadPanel(0, "rt_test.uir", MAINPAN);
    GetPanelAttribute(withMenu, ATTR_HEIGHT, &height);
    EXPECT_EQ(height, 320);
    SetPanelAttribute(withMenu, ATTR_HEIGHT, 400);
    GetPanelAttribute(withMenu, ATTR_HEIGHT, &height);
    EXPECT_EQ(height, 400);
    DiscardPanel(withMenu);
    EXPECT_TRUE(g_kindEvents.empty());
}

TEST_F(Kinds, TooltipTextAloneShowsAndTheEnableFlagHidesIt)
{
    DisplayPanel(panel);
    EXPECT_EQ(rt_test::hoverTooltip(panel, STR_COMBO), "选择或输入函数名");
    EXPECT_EQ(rt_test::hoverTooltip(panel, BTN_TIP), "") << "a tooltip made disabled in the resource showed";
    int made = NewCtrl(panel, CTRL_COMMAND_BUTTON, "新", 200, 200);
    EXPECT_EQ(rt_test::hoverTooltip(panel, made), "");
    SetCtrlToolTipAttribute(panel, made, CTRL_TOOLTIP_ATTR_TEXT, "只设文字");
    EXPECT_EQ(rt_test::hoverTooltip(panel, made), "只设文字");
    SetCtrlToolTipAttribute(panel, made, CTRL_TOOLTIP_ATTR_ENABLE, 0);
    EXPECT_EQ(rt_test::hoverTooltip(panel, made), "");
    SetCtrlToolTipAttribute(panel, made, CTRL_TOOLTIP_ATTR_TEXT, "换了文字");
    EXPECT_EQ(rt_test::hoverTooltip(panel, made), "") << "new text switched a disabled tooltip on";
    SetCtrlToolTipAttribute(panel, made, CTRL_TOOLTIP_ATTR_ENABLE, 1);
    EXPECT_EQ(rt_test::hoverTooltip(panel, made), "换了文字");
    SetCtrlToolTipAttribute(panel, BTN_TIP, CTRL_TOOLTIP_ATTR_ENABLE, 1);
    EXPECT_EQ(rt_test::hoverTooltip(panel, BTN_TIP), "默认不显示");
    // The tip stays with a string control that becomes a combo box.
    Combo_NewComboBox(panel, STR_COMBO);
    EXPECT_EQ(rt_test::hoverTooltip(panel, STR_COMBO), "选择或输入函数名");
}

}  // namespace

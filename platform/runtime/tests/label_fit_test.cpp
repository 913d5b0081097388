// Every label, caption, button text, check box text and ring item of every panel of every program
// fits its control and its panel and lies under no other control, laid out headless with the fonts
// the system ships.
#include "runtime.h"
#include "runtime_testing.h"
#include "rt_test_uir.h"
#include "skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

int no_ctrl_cb(int, int, int, void *, int, int) { return 0; }
int no_panel_cb(int, int, void *, int, int) { return 0; }
void no_menu_cb(int, int, void *, int) {}

std::vector<std::string> programResources()
{
    std::vector<std::string> files;
    std::ifstream all(BRIVALE_PROGRAM_RESOURCES);
    for (std::string path; std::getline(all, path);)
        if (!path.empty()) files.push_back(path);
    return files;
}

QJsonObject readJson(const std::string &file)
{
    QFile in(QString::fromStdString(file));
    if (!in.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(in.readAll()).object();
}

// The programs' callbacks are not linked here: every name the resource binds gets one that does nothing.
void bindEveryCallback(const QJsonObject &resource)
{
    auto name = [](const QJsonObject &o) { return rt_utf8_to_gbk(o.value("callback").toString().toStdString()); };
    for (const auto &p : resource.value("panels").toArray()) {
        QJsonObject panel = p.toObject();
        if (panel.contains("callback")) RegisterPanelCallback(name(panel).c_str(), no_panel_cb);
        for (const auto &c : panel.value("controls").toArray())
            if (c.toObject().contains("callback")) RegisterCtrlCallback(name(c.toObject()).c_str(), no_ctrl_cb);
    }
    std::function<void(const QJsonArray &)> items = [&](const QJsonArray &list) {
        for (const auto &i : list) {
            if (i.toObject().contains("callback")) RegisterMenuCallback(name(i.toObject()).c_str(), no_menu_cb);
            items(i.toObject().value("items").toArray());
        }
    };
    for (const auto &bar : resource.value("menubars").toArray()) items(bar.toObject().value("items").toArray());
}

std::map<int, std::string> controlNames(const QJsonObject &panel)
{
    std::map<int, std::string> names;
    for (const auto &c : panel.value("controls").toArray())
        names[c.toObject().value("id").toInt()] = c.toObject().value("name").toString().toStdString();
    return names;
}

// Pixels dark enough to be text, in the area.
int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) dark += image.pixelColor(x, y).lightness() < 100;
    return dark;
}

int attribute(int panel, int control, int which)
{
    int value = 0;
    if (control) GetCtrlAttribute(panel, control, which, &value);
    else GetPanelAttribute(panel, which, &value);
    return value;
}

class LabelFit : public ::testing::Test {
protected:
    void SetUp() override { rt_test::start(); }
};

// The texts below are measured as the programs draw them: Chinese in the shipped font.
TEST_F(LabelFit, ChineseTextIsDrawnInTheShippedFont)
{
    QStringList families = QFontDatabase::families();
    ASSERT_TRUE(families.contains("WenQuanYi Micro Hei")) << "fonts-wqy-microhei is not installed";
    EXPECT_TRUE(families.contains("WenQuanYi Micro Hei Mono"));
    QTextLayout layout(QString::fromUtf8(rt_gbk_to_utf8("串口状态").c_str()), QApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList drawnWith;
    for (const QGlyphRun &run : layout.glyphRuns()) drawnWith << run.rawFont().familyName();
    EXPECT_EQ(drawnWith, QStringList{"WenQuanYi Micro Hei"});
}

// What the check finds on a panel, by control: every finding's place and text.
std::map<int, std::string> findings(int panel)
{
    std::map<int, std::string> found;
    for (const auto &cut : rt_test::cutTexts(panel)) found[cut.control] += cut.where + ": " + cut.text;
    return found;
}

TEST_F(LabelFit, TheCheckFindsTextsCutByTheirControlThePanelEdgeOrAnotherControl)
{
    int panel = LoadPanel(0, "rt_test.uir", FITPAN);
    ASSERT_GT(panel, 0);
    std::map<int, std::string> found = findings(panel);
    const std::pair<int, std::string> expected[] = {
        {BTN_FITS, ""},
        {CHECK_NARROW, "control: On正常/Off 16进制"},
        {MSG_EDGE, "panel edge: 建议串口通信中使用晶振"},
        {TOGGLE_ON, "control: 关闭串口调试助手"},  // the text a toggle shows when on counts too
        {RING_LEFT, "panel edge: 请选择波特率"},    // a caption left of the panel
        {CHECK_SMALLER, ""},                        // the same room with a smaller font
        {LED_UNDER, "covered by 9: 串口状态"},     // a caption under a button
        {BTN_OVER, ""},                             // the frame behind everything hides nothing
    };
    for (const auto &[control, cut] : expected) EXPECT_EQ(found[control], cut) << control;
    DiscardPanel(panel);

    // A control under the scroll bar, and a caption on a frame's line (texts draw no ground).
    panel = LoadPanel(0, "rt_test.uir", REACHPAN);
    ASSERT_GT(panel, 0);
    found = findings(panel);
    const std::pair<int, std::string> reach[] = {
        {BTN_UNDER_BAR, "panel edge: icons/HelpNormal.bmp"},
        {BTN_BESIDE_BAR, ""},
        {MSG_ON_LINE, "crossed by the line of 4: 分组标题："},
        {MSG_ABOVE_LINE, ""},
        {LIST_CHECKS, ""},
    };
    for (const auto &[control, cut] : reach) EXPECT_EQ(found[control], cut) << control;
    DiscardPanel(panel);
}

// The looks the programs are drawn in: the plain one ("") and every skin shipped.
std::vector<std::string> looks()
{
    std::vector<std::string> all;
    for (const auto &entry : std::filesystem::directory_iterator(BRIVALE_SKIN_DIR))
        if (entry.path().extension() == ".urf") all.push_back(entry.path().string());
    std::sort(all.begin(), all.end());
    all.insert(all.begin(), "");
    return all;
}

class LabelFitInLook : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        rt_test::start();
        SkinApply(GetParam().c_str(), 1, "", 1, 0, 0);
        ASSERT_EQ(qApp->styleSheet().isEmpty(), GetParam().empty()) << GetParam();
    }
    void TearDown() override { SkinRemove(); }
};

INSTANTIATE_TEST_SUITE_P(Looks, LabelFitInLook, ::testing::ValuesIn(looks()), [](const auto &info) {
    return info.param.empty() ? std::string("plain") : std::filesystem::path(info.param).stem().string();
});

TEST_P(LabelFitInLook, EveryTextOfEveryPanelOfEveryProgramFits)
{
    std::vector<std::string> files = programResources();
    ASSERT_FALSE(files.empty());
    int panels = 0;
    for (const std::string &file : files) {
        QJsonObject resource = readJson(file);
        ASSERT_FALSE(resource.isEmpty()) << file;
        bindEveryCallback(resource);
        for (const auto &p : resource.value("panels").toArray()) {
            QJsonObject def = p.toObject();
            std::string name = def.value("name").toString().toStdString();
            int panel = LoadPanel(0, file.c_str(), def.value("id").toInt());
            ASSERT_GT(panel, 0) << file << " " << name;
            ++panels;
            auto names = controlNames(def);
            for (const auto &cut : rt_test::cutTexts(panel))
                ADD_FAILURE() << std::filesystem::path(file).filename().string() << " " << name << " "
                              << names[cut.control] << ": \"" << rt_gbk_to_utf8(cut.text) << "\" needs " << cut.needed
                              << " px, has " << cut.room << " (" << cut.where << ")";
            DiscardPanel(panel);
            // Freed now: each panel left standing made every later one slower to lay out and check.
            rt_test::processEvents();
        }
    }
    EXPECT_GT(panels, 60) << "fewer panels than the programs have";
}

// For the record: the three widest panels that hold texts, as drawn, with the text of every
// button that takes clicks on them.
TEST_F(LabelFit, PicturesOfTheWidestPanels)
{
    struct Wide {
        int width;
        std::string file, name;
        int id;
    };
    std::vector<Wide> panels;
    for (const std::string &file : programResources()) {
        QJsonObject resource = readJson(file);
        bindEveryCallback(resource);
        for (const auto &p : resource.value("panels").toArray()) {
            QJsonObject def = p.toObject();
            bool texts = false;
            for (const auto &c : def.value("controls").toArray()) texts |= !c.toObject().value("label").toString().isEmpty();
            if (texts)
                panels.push_back({def.value("width").toInt(), file, def.value("name").toString().toStdString(),
                                  def.value("id").toInt()});
        }
    }
    std::stable_sort(panels.begin(), panels.end(), [](const Wide &a, const Wide &b) { return a.width > b.width; });
    ASSERT_GE(panels.size(), 3u);
    std::filesystem::create_directories(SCREENSHOT_DIR);
    for (int i = 0; i < 3; ++i) {
        const Wide &wide = panels[i];
        int panel = LoadPanel(0, wide.file.c_str(), wide.id);
        ASSERT_GT(panel, 0) << wide.name;
        std::string png = std::string(SCREENSHOT_DIR) + "/widest_" + std::to_string(i + 1) + "_" +
                          std::filesystem::path(wide.file).stem().string() + "_" + wide.name + ".png";
        ASSERT_TRUE(rt_test::grabPanel(panel, png));
        QImage image(QString::fromStdString(png));
        ASSERT_EQ(image.width(), attribute(panel, 0, ATTR_PANEL_WIDTH)) << png;
        int menu = image.height() - attribute(panel, 0, ATTR_PANEL_HEIGHT);
        int buttons = 0;
        for (int control = 1; control < 400; ++control) {
            int style = -1;
            if (GetCtrlAttribute(panel, control, ATTR_CTRL_STYLE, &style) < 0 || style != CTRL_COMMAND_BUTTON) continue;
            if (!attribute(panel, control, ATTR_VISIBLE) || attribute(panel, control, ATTR_DIMMED)) continue;
            QRect area(attribute(panel, control, ATTR_LEFT), menu + attribute(panel, control, ATTR_TOP),
                       attribute(panel, control, ATTR_WIDTH), attribute(panel, control, ATTR_HEIGHT));
            EXPECT_GT(darkPixels(image, area.adjusted(4, 4, -4, -4)), 15) << png << " button " << control;
            ++buttons;
        }
        EXPECT_GT(buttons, 0) << png;
        DiscardPanel(panel);
    }
}

}  // namespace

namespace {

// The largest difference in lightness from the list's ground within the place.
int contrast(const QImage &image, const QRect &place, int ground)
{
    int most = 0;
    QRect inside = place.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            most = std::max(most, std::abs(image.pixelColor(x, y).lightness() - ground));
    return most;
}

// A list's check boxes, ticked or not, stand out from the list in every look.
TEST_P(LabelFitInLook, ListCheckBoxesStandOutFromTheirList)
{
    int panel = LoadPanel(0, "rt_test.uir", REACHPAN);
    ASSERT_GT(panel, 0);
    InsertListItem(panel, LIST_CHECKS, -1, "系统初始化", 1);
    InsertListItem(panel, LIST_CHECKS, -1, "延时", 2);
    CheckListItem(panel, LIST_CHECKS, 0, 1);
    DisplayPanel(panel);
    QImage list = rt_test::grabControl(panel, LIST_CHECKS);
    ASSERT_FALSE(list.isNull());
    std::map<QRgb, int> counts;
    for (int y = 0; y < list.height(); ++y)
        for (int x = 0; x < list.width(); ++x) ++counts[list.pixel(x, y)];
    QRgb ground = std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    int rowHeight = (list.height() - 4) / 3;
    for (int row = 0; row < 2; ++row) {
        QRect box(2, 2 + row * rowHeight, 22, rowHeight);
        // The plain look's empty box stands 67 apart; one drawn dark on a dark list, about 10.
        EXPECT_GE(contrast(list, box, QColor(ground).lightness()), 40) << (row == 0 ? "ticked" : "not ticked");
    }
    DiscardPanel(panel);
}

// A block from a library with no picture shows its name on its button. Drawn on one line, a
// name wider than the face lost its first and last characters ("鸣N次" for "蜂鸣N次"); broken into
// lines it shows whole, in every look.
TEST_P(LabelFitInLook, PictureButtonWithoutItsPictureShowsItsWholeName)
{
    int panel = LoadPanel(0, "rt_test.uir", REACHPAN);
    ASSERT_GT(panel, 0);
    const char *const names[] = {"蜂鸣N次", "LED闪烁"};
    std::vector<int> buttons;
    for (const char *name : names) {
        int id = NewCtrl(panel, CTRL_PICTURE_TOGGLE_BUTTON, name, 0, 5 + 45 * static_cast<int>(buttons.size()));
        ASSERT_GT(id, 0);
        SetCtrlAttribute(panel, id, ATTR_WIDTH, 37);
        SetCtrlAttribute(panel, id, ATTR_HEIGHT, 37);
        SetCtrlAttribute(panel, id, ATTR_IMAGE_FILE, "icons/no such picture.bmp");
        buttons.push_back(id);
    }
    std::map<int, std::string> found = findings(panel);
    for (int id : buttons) EXPECT_EQ(found[id], "") << id;

    // What is drawn: rows holding the text's ink, against the same button with no text. One band of
    // rows is one line; the first name needs two.
    DisplayPanel(panel);
    QImage named = rt_test::grabControl(panel, buttons[0]);
    SetCtrlAttribute(panel, buttons[0], ATTR_LABEL_TEXT, "");
    QImage blank = rt_test::grabControl(panel, buttons[0]);
    ASSERT_FALSE(named.isNull());
    ASSERT_EQ(named.size(), blank.size());
    int bands = 0;
    bool inked = false;
    for (int y = 0; y < named.height(); ++y) {
        bool row = false;
        for (int x = 0; x < named.width() && !row; ++x) row = named.pixel(x, y) != blank.pixel(x, y);
        if (row && !inked) ++bands;
        inked = row;
    }
    EXPECT_EQ(bands, 2) << "lines of text drawn";
    DiscardPanel(panel);
}

TEST(ButtonText, LongTextsAreBrokenIntoLinesThatFit)
{
    rt_test::start();
    QFontMetrics metrics(QApplication::font());
    const int cjk = metrics.horizontalAdvance(QStringLiteral("蜂"));
    struct Case {
        QString text;
        int room;
        int lines;
    } cases[] = {
        {QStringLiteral("蜂鸣N次"), 100 * cjk, 1},
        {QStringLiteral("蜂鸣N次"), 2 * cjk + 1, 2},
        {QStringLiteral("蜂鸣N次"), cjk, 4},
        {QStringLiteral("蜂鸣"), 0, 1},
        {QStringLiteral("ab\ncd"), 100 * cjk, 2},
        {QStringLiteral("😀😀😀"), metrics.horizontalAdvance(QStringLiteral("😀")), 3},
    };
    for (const auto &c : cases) {
        const QString &text = c.text;
        const QString wrapped = rt_test::wrappedButtonText(text, metrics, c.room);
        const QStringList lines = wrapped.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), c.lines) << text.toStdString() << " in " << c.room;
        EXPECT_EQ(QString(wrapped).remove(QLatin1Char('\n')), QString(text).remove(QLatin1Char('\n'))) << text.toStdString();
        if (c.room > 0)
            for (const QString &line : lines)
                if (line.toUcs4().size() > 1) {
                    EXPECT_LE(metrics.horizontalAdvance(line), c.room) << text.toStdString();
                }
    }
}

}  // namespace

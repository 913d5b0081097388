// The pictures, the waiting animation and the skins that ship in the program directory.

#include "runtime_testing.h"
#include "skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QSet>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "shipped_look_tests";
    static char *argv[] = {name, nullptr};
    static auto *instance = new QApplication(argc, argv);
    return *instance;
}

const QDir program_dir(BRIVALE_BIN_DIR);

const char *const block_bitmaps[] = {
    "icons/sys_init.bmp",
    "icons/zelkor_define_varieties.bmp",
    "icons/zelkor_com_init.bmp",
    "icons/zelkor_timer_init.bmp",
    "icons/zelkor_set_variety_value.bmp",
    "icons/zelkor_set_bookmark.bmp",
    "icons/zelkor_goto_bookmark.bmp",
    "icons/zelkor_AD_init.bmp",
    "icons/zelkor_get_AD_value.bmp",
    "icons/zelkor_get_temperature_value.bmp",
    "icons/zelkor_set_IO.bmp",
    "icons/zelkor_get_IO.bmp",
    "icons/zelkor_if_start.bmp",
    "icons/zelkor_if_end.bmp",
    "icons/zelkor_else_start.bmp",
    "icons/zelkor_else_end.bmp",
    "icons/zelkor_while_start.bmp",
    "icons/zelkor_while_end.bmp",
    "icons/zelkor_com_send.bmp",
    "icons/zelkor_com_send_chinese.bmp",
    "icons/zelkor_for_start.bmp",
    "icons/zelkor_for_end.bmp",
    "icons/zelkor_time_delay.bmp",
    "icons/zelkor_user_customize_programe.bmp",
    "icons/zelkor_init_exirq.bmp",
    "icons/zelkor_EX_init_start.bmp",
    "icons/zelkor_EX_init_end.bmp",
    "icons/zelkor_timer_int_start.bmp",
    "icons/zelkor_timer_int_end.bmp",
    "icons/zelkor_timer_init_open_shutdown.bmp",
    "icons/zelkor_logic_numeric.bmp",
    "icons/zelkor_IIC_init.bmp",
    "icons/zelkor_IIC_write.bmp",
    "icons/zelkor_IIC_read.bmp",
    "icons/zelkor_invoke_sub_vlx_file.bmp",
};

const char *const toolbar_bitmaps[] = {
    "icons/open.bmp",          "icons/NEW.bmp",         "icons/save.bmp",
    "icons/brivale_generate_hex.bmp", "icons/zelkor_keil.bmp", "icons/HelpNormal.bmp",
    "icons/brivale_exit.bmp",  "icons/max_ports.bmp",   "icons/control_panel.bmp",
    "icons/zelkor_b2b.bmp",    "icons/zelkor_bbs_communication.bmp", "icons/mac.bmp",
};

const char *const other_bitmaps[] = {
    "icons/bar_open.bmp",        "icons/bar_close.bmp",      // explanation toggle
    "icons/saveas.bmp",          "icons/chat.bmp",           "icons/about.bmp", // menu items without a button
    "icons/palette_userlib.bmp", "icons/palette_delete.bmp", "icons/palette_insert.bmp",
    "icons/palette_replace.bmp", "icons/brivale_start.bmp",
};

const char *const skins[] = {"belv.urf", "macosx.urf", "winmp.urf", "opusos.urf", "slate.urf", "spring.urf"};

QImage load_bmp(const char *relative)
{
    QImage img;
    img.load(program_dir.filePath(relative), "BMP");
    return img;
}

int distinct_colours(const QImage &img)
{
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            seen.insert(img.pixel(x, y));
    return static_cast<int>(seen.size());
}

void expect_drawn_bitmap(const char *name, int width, int height)
{
    QImage img = load_bmp(name);
    ASSERT_FALSE(img.isNull()) << name << " is missing or not a BMP";
    EXPECT_EQ(img.size(), QSize(width, height)) << name;
    EXPECT_GE(distinct_colours(img), 8) << name << " looks empty";
}

TEST(ShippedPictures, EveryBlockBitmapIsA37By37Picture)
{
    for (const char *name : block_bitmaps)
        expect_drawn_bitmap(name, 37, 37);
}

TEST(ShippedPictures, EveryToolbarBitmapIsASquareTile)
{
    for (const char *name : toolbar_bitmaps)
        expect_drawn_bitmap(name, 24, 24);
}

TEST(ShippedPictures, TheOtherPicturesAreThere)
{
    for (const char *name : other_bitmaps) {
        QImage img = load_bmp(name);
        ASSERT_FALSE(img.isNull()) << name;
        EXPECT_GE(distinct_colours(img), 8) << name;
    }
}

TEST(ShippedPictures, NoTwoPicturesAreTheSame)
{
    std::vector<const char *> all(std::begin(block_bitmaps), std::end(block_bitmaps));
    all.insert(all.end(), std::begin(toolbar_bitmaps), std::end(toolbar_bitmaps));
    all.insert(all.end(), std::begin(other_bitmaps), std::end(other_bitmaps));
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            EXPECT_NE(load_bmp(all[i]), load_bmp(all[j])) << all[i] << " and " << all[j];
}

QRgb corner_colour(const char *name)
{
    return load_bmp(name).pixel(3, 3) & 0xFFFFFF;
}

// A start and its end share the structure's colour, and differ between structures.
TEST(ShippedPictures, StructurePairsShareTheirColour)
{
    const std::pair<const char *, const char *> pairs[] = {
        {"icons/zelkor_if_start.bmp", "icons/zelkor_if_end.bmp"},
        {"icons/zelkor_else_start.bmp", "icons/zelkor_else_end.bmp"},
        {"icons/zelkor_while_start.bmp", "icons/zelkor_while_end.bmp"},
        {"icons/zelkor_for_start.bmp", "icons/zelkor_for_end.bmp"},
        {"icons/zelkor_EX_init_start.bmp", "icons/zelkor_EX_init_end.bmp"},
        {"icons/zelkor_timer_int_start.bmp", "icons/zelkor_timer_int_end.bmp"},
    };
    QSet<QRgb> colours;
    for (auto [start, end] : pairs) {
        EXPECT_EQ(corner_colour(start), corner_colour(end)) << start;
        colours.insert(corner_colour(start));
    }
    EXPECT_EQ(colours.size(), std::size(pairs));
}

TEST(ShippedAnimation, TheWaitingAnimationPlaysAndLoops)
{
    app();
    QMovie movie(program_dir.filePath("icons/wait.gif"));
    ASSERT_TRUE(movie.isValid()) << movie.lastErrorString().toStdString();
    EXPECT_GE(movie.frameCount(), 8);
    EXPECT_EQ(movie.loopCount(), -1);
    ASSERT_TRUE(movie.jumpToFrame(0));
    QImage first = movie.currentImage();
    for (int i = 0; i < movie.frameCount() / 2; ++i)
        ASSERT_TRUE(movie.jumpToNextFrame()) << "frame " << i + 1;
    QImage middle = movie.currentImage();
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), middle.size());
    EXPECT_NE(first, middle);
}

// ---------------------------------------------------------------------------------------------
// Skins: each parses, gives every common control a legible look, and differs from the others.

QtMessageHandler previous_handler = nullptr;
QStringList *warnings = nullptr;

void collect_warnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // the offscreen platform's own complaints are no business of the skin
    if (warnings != nullptr && type != QtDebugMsg && type != QtInfoMsg && !text.contains("propagateSizeHints"))
        warnings->push_back(text);
    else if (previous_handler != nullptr)
        previous_handler(type, context, text);
}

double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Sample {
    QWidget panel;
    QPushButton *button;
    QLineEdit *line;
    QTextEdit *text;
    QListWidget *list;
    QLabel *label;
    QComboBox *ring;

    Sample()
    {
        auto *layout = new QVBoxLayout(&panel);
        layout->addWidget(button = new QPushButton(QString::fromUtf8(u8"确定")));
        layout->addWidget(line = new QLineEdit(QString::fromUtf8(u8"变量名")));
        layout->addWidget(text = new QTextEdit(QString::fromUtf8(u8"请将您的程序注释写入这里！")));
        layout->addWidget(list = new QListWidget);
        list->addItem(QString::fromUtf8(u8"系统初始化"));
        layout->addWidget(label = new QLabel(QString::fromUtf8(u8"brivale控件面板")));
        layout->addWidget(ring = new QComboBox);
        ring->addItem("P1");
        panel.resize(240, 360);
        panel.show();
        QApplication::processEvents();
    }
};

class ShippedSkins : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        previous_dir_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(program_dir.path()));
    }
    void TearDown() override
    {
        SkinRemove();
        QDir::setCurrent(previous_dir_);
    }
    QString previous_dir_;
};

TEST_F(ShippedSkins, EachSkinLiesInTheProgramDirectoryAndParses)
{
    for (const char *skin : skins) {
        ASSERT_TRUE(QFileInfo(program_dir.filePath(skin)).isFile()) << skin;
        QStringList seen;
        warnings = &seen;
        previous_handler = qInstallMessageHandler(collect_warnings);
        SkinApply(skin, 1, "", 1, 0, 0);
        {
            Sample sample;
            sample.panel.grab();
        }
        qInstallMessageHandler(previous_handler);
        warnings = nullptr;
        EXPECT_FALSE(app().styleSheet().isEmpty()) << skin;
        EXPECT_TRUE(seen.isEmpty()) << skin << ": " << seen.join("; ").toStdString();
        // The limit on skin files leaves room for skins many times larger than these.
        EXPECT_LT(QFileInfo(program_dir.filePath(skin)).size() * 20, SKIN_FILE_LIMIT) << skin;
    }
    EXPECT_TRUE(rt_test::popups().empty()) << "a shipped skin was refused";
}

TEST_F(ShippedSkins, TextIsLegibleOnEveryControl)
{
    for (const char *skin : skins) {
        SkinApply(skin, 1, "", 1, 0, 0);
        Sample s;
        struct Pair {
            const char *what;
            QColor ink, ground;
        };
        std::vector<Pair> pairs = {
            {"panel", s.panel.palette().color(QPalette::WindowText), s.panel.palette().color(QPalette::Window)},
            {"label", s.label->palette().color(QPalette::WindowText), s.panel.palette().color(QPalette::Window)},
            {"string", s.line->palette().color(QPalette::Text), s.line->palette().color(QPalette::Base)},
            {"text box", s.text->palette().color(QPalette::Text), s.text->palette().color(QPalette::Base)},
            {"list", s.list->palette().color(QPalette::Text), s.list->palette().color(QPalette::Base)},
        };
        QMenu menu;
        menu.addAction(QString::fromUtf8(u8"退出程序"));
        menu.ensurePolished();
        QToolTip::showText(QPoint(10, 10), QString::fromUtf8(u8"IF条件结构开始"));
        QWidget *tip = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "qtooltip_label")
                tip = w;
        ASSERT_NE(tip, nullptr);
        tip->ensurePolished();
        pairs.push_back({"menu", menu.palette().color(QPalette::WindowText), menu.palette().color(QPalette::Window)});
        pairs.push_back({"tooltip", tip->palette().color(QPalette::WindowText), tip->palette().color(QPalette::Window)});
        QToolTip::hideText();
        for (const Pair &p : pairs)
            EXPECT_GE(contrast(p.ink, p.ground), 7.0) << skin << " " << p.what << " " << p.ink.name().toStdString()
                                                      << " on " << p.ground.name().toStdString();
    }
}

QRgb middle_pixel(QWidget &w)
{
    QImage shot = w.grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() - 3) & 0xFFFFFF;
}

TEST_F(ShippedSkins, EverySkinLooksDifferentAndRemovingThemRestoresThePlainLook)
{
    QSet<QRgb> panels, buttons;
    QRgb plain_panel;
    {
        Sample s;
        plain_panel = middle_pixel(s.panel);
    }
    for (const char *skin : skins) {
        SkinApply(skin, 1, "", 1, 0, 0);
        Sample s;
        panels.insert(middle_pixel(s.panel));
        buttons.insert(middle_pixel(*s.button));
    }
    EXPECT_EQ(panels.size(), std::size(skins));
    EXPECT_EQ(buttons.size(), std::size(skins));
    SkinApply("", 1, "", 1, 0, 0);
    Sample s;
    EXPECT_EQ(middle_pixel(s.panel), plain_panel);
}

} // namespace

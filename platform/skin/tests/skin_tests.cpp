#include "runtime.h"
#include "runtime_testing.h"
#include "skin.h"
#include "skinclear.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace {

QApplication &app()
{
    static int argc = 1;
    static char name[] = "skin_tests";
    static char *argv[] = {name, nullptr};
    static auto *instance = new QApplication(argc, argv);
    return *instance;
}

TEST(SkinWithoutWidgets, CallsWithoutAWidgetApplicationDoNothing)
{
    if (QCoreApplication::instance() != nullptr)
        GTEST_SKIP() << "an application is already up in this process";
    static int argc = 1;
    static char name[] = "skin_tests";
    static char *argv[] = {name, nullptr};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile f(QDir(dir.path()).filePath("red.urf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QWidget { color: red; }");
    f.close();
    QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    {
        QCoreApplication core(argc, argv);
        SkinApply("red.urf", 1, "", 1, 0, 0);
        SkinRemove();
        Skinclear();
        EXPECT_FALSE(core.property("styleSheet").isValid());
    }
    SkinApply("red.urf", 1, "", 1, 0, 0);
    SkinRemove();
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    QDir::setCurrent(previous);
}

const QString red_sheet = "QPushButton { background-color: #ff0000; border: none; }";
const QString blue_sheet = "QPushButton { background-color: #0000ff; border: none; }";

// Each test works in a fresh current directory holding two skins.
class SkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app().setStyleSheet(QString());
        ASSERT_TRUE(dir_.isValid());
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        write("red.urf", red_sheet.toUtf8());
        write("blue.urf", blue_sheet.toUtf8());
    }
    void TearDown() override
    {
        QDir::setCurrent(previous_);
        app().setStyleSheet(QString());
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static void apply(const char *name) { SkinApply(name, 1, "", 1, 0, 0); }

    QTemporaryDir dir_;
    QString previous_;
};

TEST_F(SkinTest, AppliesTheNamedFileAsTheApplicationStyleSheet)
{
    apply("red.urf");
    EXPECT_EQ(app().styleSheet(), red_sheet);
    apply("blue.urf");
    EXPECT_EQ(app().styleSheet(), blue_sheet);
}

TEST_F(SkinTest, AnEmptyOrNullNameRemovesTheSkin)
{
    for (const char *name : {"", static_cast<const char *>(nullptr)}) {
        apply("red.urf");
        ASSERT_EQ(app().styleSheet(), red_sheet);
        apply(name);
        EXPECT_TRUE(app().styleSheet().isEmpty()) << (name ? "empty name" : "null name");
    }
}

TEST_F(SkinTest, ANameThatReadsNoFileLeavesTheCurrentSkin)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.urf"));
    write(QString::fromUtf8(u8"皮肤.urf"), red_sheet.toUtf8());
    const char *unreadable[] = {
        "missing.urf",
        "folder.urf",
        "\xFF\xFF.urf",              // not GBK at all
        "sub/red.urf",                // no such folder
        "\xE7\x9A\xAE\xE8\x82\xA4.urf", // the UTF-8 bytes of that name, which as GBK name another file
    };
    for (const char *name : unreadable) {
        apply("blue.urf");
        apply(name);
        EXPECT_EQ(app().styleSheet(), blue_sheet) << name;
    }
}

TEST_F(SkinTest, SkinNamesAreGbkAndFoundUnderTheirUnicodeName)
{
    write(QString::fromUtf8(u8"皮肤.urf"), red_sheet.toUtf8());
    apply("皮肤.urf"); // GBK bytes here
    EXPECT_EQ(app().styleSheet(), red_sheet);
}

TEST_F(SkinTest, NamesAreLookedUpInTheCurrentDirectory)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    QFile f(QDir(other.path()).filePath("red.urf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(blue_sheet.toUtf8());
    f.close();
    ASSERT_TRUE(QDir::setCurrent(other.path()));
    apply("red.urf");
    EXPECT_EQ(app().styleSheet(), blue_sheet);
}

TEST_F(SkinTest, AnEmptyFileIsAnEmptySkin)
{
    write("plain.urf", QByteArray());
    apply("red.urf");
    apply("plain.urf");
    EXPECT_TRUE(app().styleSheet().isEmpty());
}

// A sheet that asks for sizes no screen shows would cost gigabytes or never show a window: it is
// refused, the windows keep the plain look (even over a skin applied before) and a message says so
// once. Lengths a screen can show, and numbers that are not lengths, are taken.
TEST_F(SkinTest, ASkinWithLengthsNoScreenShowsIsRefusedWithAMessage)
{
    struct Case {
        const char *sheet;
        bool taken;
    };
    const Case cases[] = {
        {"QWidget { min-width: 1000000px; }", false},
        {"QPushButton { padding: 2147483647px; }", false},
        {"QWidget { min-width: 8192px; min-height: 8192px; }", true},
        {"QWidget { min-width: 8193px; }", false},
        {"QWidget { margin: -9000px; }", false},
        {"QWidget { border: 7000pt solid red; }", false},
        {"QWidget { min-height: 33em; }", false},
        {"QWidget { min-height: 32em; }", true},
        {"QLabel { font-size: 300px; }", false},
        {"QLabel { font: bold 256px; }", true},
        {"QLabel { max-height: 99999999999999999999999999999999999999999; }", false},
        {"QWidget { /* min-width: 1000000px */ color: #999999; image: url(icons/1000000.png); }", true},
        {"QWidget { font-family: '1000000'; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1e2430, stop:1 #fff); }", true},
    };
    for (const Case &c : cases) {
        write("sized.urf", c.sheet);
        apply("blue.urf");
        if (!c.taken) rt_test::answerMessageBox(IDOK);
        std::size_t before = rt_test::popups().size();
        apply("sized.urf");
        if (c.taken) {
            EXPECT_EQ(app().styleSheet(), QString(c.sheet)) << c.sheet;
            EXPECT_EQ(rt_test::popups().size(), before) << c.sheet;
            continue;
        }
        EXPECT_TRUE(app().styleSheet().isEmpty()) << c.sheet;
        ASSERT_EQ(rt_test::popups().size(), before + 1) << c.sheet;
        const rt_test::PopupRecord &told = rt_test::popups().back();
        EXPECT_EQ(told.api, "MessageBoxA");
        EXPECT_EQ(told.title, "brivale-皮肤文件提示");
        EXPECT_EQ(told.text, "您好！皮肤文件sized.urf太大或其中的尺寸超出屏幕所能显示的范围，无法使用，界面已恢复为无皮肤的样式！");
        EXPECT_EQ(told.style, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    }
}

TEST_F(SkinTest, ASkinFileOverTheLimitIsRefusedBeforeItIsRead)
{
    QByteArray at_limit = red_sheet.toUtf8();
    at_limit += QByteArray(SKIN_FILE_LIMIT - at_limit.size(), ' ');
    write("at_limit.urf", at_limit);
    apply("at_limit.urf");
    EXPECT_EQ(app().styleSheet().size(), SKIN_FILE_LIMIT);
    EXPECT_TRUE(rt_test::popups().empty());

    write("over.urf", at_limit + " ");
    apply("blue.urf");
    rt_test::answerMessageBox(IDOK);
    apply("over.urf");
    EXPECT_TRUE(app().styleSheet().isEmpty());
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].text, "您好！皮肤文件over.urf太大或其中的尺寸超出屏幕所能显示的范围，无法使用，界面已恢复为无皮肤的样式！");
}

QRgb middle_pixel(QWidget &w)
{
    QImage shot = w.grab().toImage();
    return shot.pixel(shot.width() / 2, shot.height() / 2) & 0xFFFFFF;
}

TEST_F(SkinTest, TheSkinReachesWidgetsAndRemovingItRestoresTheirLook)
{
    QPushButton button;
    button.resize(60, 30);
    QRgb unskinned = middle_pixel(button);
    apply("red.urf");
    EXPECT_EQ(middle_pixel(button), 0xFF0000u);
    SkinRemove();
    EXPECT_TRUE(app().styleSheet().isEmpty());
    EXPECT_EQ(middle_pixel(button), unskinned);
}

TEST_F(SkinTest, SkinclearRemovesTheSkinAndIsHarmlessWithoutOne)
{
    apply("red.urf");
    Skinclear();
    EXPECT_TRUE(app().styleSheet().isEmpty());
    Skinclear();
    EXPECT_TRUE(app().styleSheet().isEmpty());
}

} // namespace

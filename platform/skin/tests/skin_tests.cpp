#include "runtime.h"
#include "runtime_testing.h"
#include "skin.h"
#include "skinclear.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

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
    // Whether the applied sheet is the written one with some url()s pointed at pictures read when
    // it was applied, and nothing else changed.
    static bool isSheetWithPicturesRead(const QString &applied, const QString &written)
    {
        static const QRegularExpression read_url(R"(url\(:/brivale-skin-pictures-[0-9]+/[^)]*\))");
        QString pattern;
        qsizetype done = 0;
        for (auto it = read_url.globalMatch(applied); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pattern += QRegularExpression::escape(applied.mid(done, m.capturedStart() - done)) + R"((?i:url)\([^)]*\))";
            done = m.capturedEnd();
        }
        pattern += QRegularExpression::escape(applied.mid(done));
        return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(written).hasMatch();
    }
    // Applies the sheet over another skin: taken as it is without a word, or refused with one
    // message saying `told` and the plain look.
    void expectTakenOrTold(const char *sheet, bool taken, const std::string &told)
    {
        write("sheet.urf", sheet);
        apply("blue.urf");
        if (!taken) rt_test::answerMessageBox(IDOK);
        std::size_t before = rt_test::popups().size();
        apply("sheet.urf");
        if (taken) {
            EXPECT_TRUE(isSheetWithPicturesRead(app().styleSheet(), sheet)) << app().styleSheet().toStdString();
            EXPECT_EQ(rt_test::popups().size(), before) << sheet;
            return;
        }
        EXPECT_TRUE(app().styleSheet().isEmpty()) << sheet;
        ASSERT_EQ(rt_test::popups().size(), before + 1) << sheet;
        const rt_test::PopupRecord &shown = rt_test::popups().back();
        EXPECT_EQ(shown.api, "MessageBoxA");
        EXPECT_EQ(shown.title, "brivale-皮肤文件提示");
        EXPECT_EQ(shown.text, told);
        EXPECT_EQ(shown.style, static_cast<unsigned>(MB_OK | MB_ICONWARNING));
    }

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
        {"QWidget { max-width: 8192px; max-height: 8192px; }", true},
        {"QWidget { max-width: 8193px; }", false},
        {"QWidget { margin: -9000px; }", false},
        {"QWidget { border: 7000pt solid red; }", false},
        {"QWidget { max-height: 33em; }", false},
        {"QWidget { max-height: 32em; }", true},
        // Numbers as Qt reads them: with an exponent, a sign, a fraction.
        {"* { min-width: 1e6px; min-height: 1e6px; }", false},
        {"QWidget { max-width: 1E6PX; }", false},
        {"QWidget { max-width: 1e6; }", false},
        {"QWidget { max-width: .9e4px; }", false},
        {"QWidget { margin: -1.5e2px; }", false},
        {"QLabel { font-size: 3e2pt; }", false},
        {"QWidget { max-width: 1e999px; }", false},
        {"QWidget { max-width: 8.192e3px; min-width: 1e2px; margin: -6.4e1px; width: 1e-3px; }", true},
        {"QWidget { max-width: 1e+6px; }", true},  // Qt reads "1e" and "+6px": no million
        {"QWidget { margin: 1e-999px; }", true},
        // Box lengths and minimum sizes by what a control can use: they add up over nested widgets.
        {"* { padding: 8000px; }", false},
        {"* { padding: 64px; margin: 64px; border: 64px solid red; spacing: 64px; }", true},
        {"* { padding: 65px; }", false},
        {"QWidget { padding: 1px 2px 3px 65px; }", false},
        {"QWidget { margin-left: 65px; }", false},
        {"QWidget { border-top-width: 65px; }", false},
        {"QWidget { border-bottom: 65px solid red; }", false},
        {"QMenuBar { spacing: 65px; }", false},
        {"QWidget { padding: 0.25em; }", true},
        {"QWidget { padding: 1em; }", false},
        {"* { min-width: 512px; min-height: 512px; }", true},
        {"QWidget { min-height: 513px; }", false},
        {"QWidget { border: 1px solid rgb(200, 100, 50); border-radius: 100px; }", true},
        {"QWidget { border-image: url(x.png) 100 100 100 100 stretch; }", true},
        {"QLabel { font-size: 300px; }", false},
        {"QLabel { font: bold 256px; }", true},
        {"QLabel { max-height: 99999999999999999999999999999999999999999; }", false},
        {"QWidget { /* min-width: 1000000px */ color: #999999; image: url(icons/1000000.png); }", true},
        {"QWidget#w1e6 { color: #1e6eff; }", true},
        {"QWidget { font-family: '1000000'; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1e2430, stop:1 #fff); }", true},
    };
    for (const Case &c : cases)
        expectTakenOrTold(c.sheet, c.taken, "您好！皮肤文件sheet.urf太大或其中的尺寸超出屏幕所能显示的范围，无法使用，界面已恢复为无皮肤的样式！");
}

// Each file a sheet names is checked like the sheet before Qt opens it: one that is there must be a
// regular file of bounded size (a FIFO held the program before its first window). A name that
// leads nowhere shows nothing, as in any sheet; a picture inside the program is taken.
TEST_F(SkinTest, ASkinNamingAFileThatIsNoPictureFileIsRefusedWithAMessage)
{
    ASSERT_EQ(::mkfifo("pipe.png", 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", "zero.png"), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.png"));
    write("small.png", QByteArray(100, 'x'));
    write("at limit.png", QByteArray());
    ASSERT_TRUE(QFile::resize(dir_.filePath("at limit.png"), SKIN_PICTURE_LIMIT));
    write("over.png", QByteArray());
    ASSERT_TRUE(QFile::resize(dir_.filePath("over.png"), SKIN_PICTURE_LIMIT + 1));
    struct Case {
        const char *sheet;
        bool taken;
    };
    const Case cases[] = {
        {"QWidget { background-image: url(pipe.png); }", false},
        {"QWidget { border-image: url( \"zero.png\" ) 2 2 2 2; }", false},
        {"QPushButton { image: URL('folder.png'); }", false},
        {"QWidget { background: url(over.png); }", false},
        {"QWidget { image: url(small.png); } QLabel { image: url(pipe.png); }", false},
        {"QWidget { image: url(small.png); background-image: url(\"at limit.png\"); }", true},
        {"QWidget { image: url(missing.png); border-image: url(:/qt-project.org/styles/commonstyle/images/up-16.png); }", true},
        {"QWidget { /* url(pipe.png) */ font-family: 'url(pipe.png)'; }", true},
    };
    for (const Case &c : cases)
        expectTakenOrTold(c.sheet, c.taken, "您好！皮肤文件sheet.urf引用的图片文件不是普通文件或超过4MB，无法使用，界面已恢复为无皮肤的样式！");
}

// All pictures of a sheet are read when it is applied: together they are bounded too.
TEST_F(SkinTest, ASkinNamingPicturesOverTheirTotalIsRefusedWithAMessage)
{
    QString at_total = "QWidget { image: url(p0.png); }", over_total = at_total;
    for (int k = 0; k <= SKIN_PICTURES_TOTAL_LIMIT / SKIN_PICTURE_LIMIT; ++k) {
        const QString name = QString("p%1.png").arg(k);
        write(name, QByteArray());
        ASSERT_TRUE(QFile::resize(dir_.filePath(name), SKIN_PICTURE_LIMIT));
        const QString rule = QString(" QLabel#l%1 { image: url(%2); }").arg(k).arg(name);
        if (k > 0 && k < SKIN_PICTURES_TOTAL_LIMIT / SKIN_PICTURE_LIMIT) at_total += rule;
        if (k > 0) over_total += rule;
    }
    // One name many times is one picture.
    expectTakenOrTold((at_total + at_total).toUtf8().constData(), true, "");
    expectTakenOrTold(over_total.toUtf8().constData(), false,
                      "您好！皮肤文件sheet.urf引用的图片文件合计超过32MB，无法使用，界面已恢复为无皮肤的样式！");
}

// Qt reads an escape as the character it stands for before it reads the sheet: "\75rl(" is a url()
// and "\31 e6px" a million pixels that no check of the text sees. A sheet with a backslash is
// refused.
TEST_F(SkinTest, ASkinHoldingAnEscapeIsRefusedWithAMessage)
{
    ASSERT_EQ(::mkfifo("pipe.png", 0600), 0);
    for (const char *sheet : {"QWidget { background-image: \\75rl(pipe.png); }", "QWidget { min-width: \\31 e6px; }",
                              "QWidget { font-family: 'a\\'; }", "/* \\ */ QWidget { color: red; }"})
        expectTakenOrTold(sheet, false, "您好！皮肤文件sheet.urf中含有反斜杠转义，无法使用，界面已恢复为无皮肤的样式！");
}

QRgb middle_pixel(QWidget &w);

// What Qt draws is what was read when the skin was applied: a picture replaced afterwards, by
// another picture or a FIFO that no one writes (which held the program for good when a control
// was first drawn), or one that comes into being as a FIFO, is not opened again. Each case runs
// in a child that an alarm ends.
TEST_F(SkinTest, PicturesAreDrawnAsTheyWereWhenTheSkinWasApplied)
{
    QImage red(8, 8, QImage::Format_RGB32), blue(8, 8, QImage::Format_RGB32);
    red.fill(0xFF0000);
    blue.fill(0x0000FF);
    struct Case {
        const char *what;
        std::function<void()> afterwards;
        QRgb drawn;
    };
    const QString picture = dir_.filePath("picture.png"), later = dir_.filePath("later.png");
    const Case cases[] = {
        {"replaced by another picture",
         [&] { ASSERT_TRUE(blue.save(picture + ".new", "PNG")); ASSERT_EQ(::rename((picture + ".new").toUtf8(), picture.toUtf8()), 0); },
         0xFF0000},
        {"replaced by a FIFO",
         [&] { ASSERT_EQ(::unlink(picture.toUtf8()), 0); ASSERT_EQ(::mkfifo(picture.toUtf8(), 0600), 0); }, 0xFF0000},
        {"missing, then a FIFO", [&] { ASSERT_EQ(::mkfifo(later.toUtf8(), 0600), 0); }, 0},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // Qt has threads of its own
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                ::alarm(30);
                ASSERT_TRUE(red.save(picture, "PNG"));
                write("pictures.urf", "QPushButton { border: none; background-color: #000000; }"
                                      " QPushButton#shown { background-image: url(picture.png); }"
                                      " QPushButton#later { background-image: url(later.png); }");
                apply("pictures.urf");
                c.afterwards();
                QPushButton button;
                button.setObjectName(c.drawn ? "shown" : "later");
                button.resize(60, 30);
                const QRgb drawn = middle_pixel(button);
                std::fprintf(stderr, "drawn %06x\n", drawn);
                std::fflush(nullptr);
                dir_.remove();  // no TearDown after _Exit
                std::_Exit(drawn == c.drawn ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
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

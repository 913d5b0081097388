#include "runtime.h"
#include "runtime_host.h"
#include "runtime_testing.h"
#include "rt_test_uir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

class Popups : public ::testing::Test {
protected:
    void SetUp() override { rt_test::start(); }
};

TEST_F(Popups, MessageBoxReturnsQueuedAnswerAndIsRecordedInGbk)
{
    rt_test::answerMessageBox(IDYES);
    rt_test::answerMessageBox(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "是否保存？", "brivale-提示", MB_YESNO | MB_ICONWARNING), IDYES);
    EXPECT_EQ(MessageBoxA(nullptr, "第二个", "brivale", MB_YESNO | MB_ICONINFORMATION), IDNO);
    ASSERT_EQ(rt_test::popups().size(), 2u);
    EXPECT_EQ(rt_test::popups()[0].api, "MessageBoxA");
    EXPECT_EQ(rt_test::popups()[0].text, "是否保存？");
    EXPECT_EQ(rt_test::popups()[0].title, "brivale-提示");
    EXPECT_EQ(rt_test::popups()[0].style, MB_YESNO | MB_ICONWARNING);
    // The literal is GBK bytes: two bytes per Chinese character.
    EXPECT_EQ(rt_test::popups()[0].text.size(), 10u);
    EXPECT_EQ(rt_test::pendingAnswers(), 0);
}

TEST_F(Popups, UnansweredMessageBoxFailsTheTestAndNamesItself)
{
    int result = 0;
    EXPECT_NONFATAL_FAILURE(result = MessageBoxA(nullptr, "没有答案", "cap", MB_YESNO), "unanswered MessageBoxA");
    EXPECT_EQ(result, IDNO);  // the safe choice
    EXPECT_NONFATAL_FAILURE(result = MessageBoxA(nullptr, "x", "cap", MB_OK), "unanswered MessageBoxA");
    EXPECT_EQ(result, IDOK);
}

TEST_F(Popups, AnswerForAnotherPopupFails)
{
    rt_test::answerMessageBox(IDOK);
    EXPECT_NONFATAL_FAILURE(MessagePopup("t", "m"), "next queued answer is for MessageBoxA");
}

// A busy panel says the program works; while a blocking pop-up asks, the program waits for the
// user: the busy panel is off the screen until the answer is in, then back where it was among the
// pop-ups. Other windows stay, and a busy panel that was not shown is not shown by a pop-up.
TEST_F(Popups, BusyPanelsStepAsideWhileAPopupAsks)
{
    const int busy = LoadPanel(0, "rt_test.uir", BUSYPAN), other = LoadPanel(0, "rt_test.uir", POPPAN);
    ASSERT_GE(busy, 0);
    ASSERT_GE(other, 0);
    const int menu = NewPopupMenu();
    NewPopupMenuItem(menu, "删除", nullptr, nullptr);
    char path[MAX_PATHNAME_LEN] = "";
    struct Case {
        const char *api;
        std::function<void()> ask;
    };
    const Case cases[] = {
        {"MessageBoxA", [] { rt_test::answerMessageBox(IDOK); MessageBoxA(nullptr, "拒绝", "提示", MB_OK); }},
        {"MessagePopup", [] { rt_test::answerMessagePopup(); MessagePopup("提示", "消息"); }},
        {"FileSelectPopup",
         [&] {
             rt_test::answerFileSelect(0, "");
             FileSelectPopup("", "*.hex", "*.hex", "保存", VAL_SAVE_BUTTON, 0, 0, 1, 1, path);
         }},
        {"PopupMenu", [&] { rt_test::answerPopupMenuNone(); RunPopupMenu(menu, other, 0, 0); }},
    };
    const auto shown_while_asked = [](const std::string &title) {
        const auto &windows = rt_test::popups().back().windowsShown;
        return std::find(windows.begin(), windows.end(), title) != windows.end();
    };
    int visible = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.api);
        rt_test::clearRecords();
        ASSERT_EQ(DisplayPanel(other), 0);
        ASSERT_EQ(InstallPopup(busy), 0);
        c.ask();
        ASSERT_EQ(rt_test::popups().size(), 1u);
        EXPECT_EQ(rt_test::popups().back().api, c.api);
        EXPECT_FALSE(shown_while_asked("处理中")) << "the busy panel stood under the question";
        EXPECT_TRUE(shown_while_asked("弹出"));
        GetPanelAttribute(busy, ATTR_VISIBLE, &visible);
        EXPECT_EQ(visible, 1) << "back when the answer is in";
        EXPECT_EQ(rt_test::topPopup(), busy);

        HidePanel(busy);
        c.ask();
        GetPanelAttribute(busy, ATTR_VISIBLE, &visible);
        EXPECT_EQ(visible, 0);
        EXPECT_EQ(rt_test::topPopup(), 0);
    }
    DiscardPopupMenu(menu);
    DiscardPanel(busy);
    DiscardPanel(other);
}

TEST_F(Popups, MessagePopupTakesItsOk)
{
    rt_test::answerMessagePopup();
    EXPECT_EQ(MessagePopup("标题", "消息"), 0);
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].api, "MessagePopup");
    EXPECT_EQ(rt_test::popups()[0].title, "标题");
}

TEST_F(Popups, FileSelectReportsExistingNewOrCancelAndKeepsBufferOnCancel)
{
    auto dir = std::filesystem::temp_directory_path() / ("rt_fileselect_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string existing = (dir / "old.hex").string();
    std::ofstream(existing) << "x";
    std::string fresh = (dir / "new.hex").string();
    std::filesystem::remove(fresh);

    char path[MAX_PATHNAME_LEN] = "unchanged";
    rt_test::answerFileSelect(0, "");
    EXPECT_EQ(FileSelectPopup("", "*.vlx", "*.vlx", "打开", VAL_OK_BUTTON, 0, 0, 1, 1, path), VAL_NO_FILE_SELECTED);
    EXPECT_STREQ(path, "unchanged");

    rt_test::answerFileSelect(1, existing);
    EXPECT_EQ(FileSelectPopup("c:\\", "zelkor.hex", ".hex", "保存", VAL_SAVE_BUTTON, 0, 0, 0, 1, path),
              VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(std::string(path), existing);

    rt_test::answerFileSelect(1, fresh);
    EXPECT_EQ(FileSelectPopup("c:\\", "zelkor.hex", ".hex", "保存", VAL_SAVE_BUTTON, 0, 0, 0, 1, path),
              VAL_NEW_FILE_SELECTED);
    EXPECT_EQ(std::string(path), fresh);
    ASSERT_EQ(rt_test::popups().size(), 3u);
    EXPECT_EQ(rt_test::popups()[1].title, "保存");
    std::filesystem::remove_all(dir);
}

TEST_F(Popups, FileSelectWithoutCancelCannotBeCancelled)
{
    char path[MAX_PATHNAME_LEN] = "";
    rt_test::answerFileSelect(0, "");
    EXPECT_NONFATAL_FAILURE(FileSelectPopup("", "a", "", "无取消", VAL_SAVE_BUTTON, 0, 0, 0, 1, path),
                            "has no cancel button");
}

// The names the real file pop-up lists in a folder for a type list; the pop-up is then cancelled.
std::set<std::string> listedNames(const std::filesystem::path &folder, const char *typeList)
{
    rt::PopupHost *driver = rt::popupHost();
    rt::setPopupHost(nullptr);
    std::set<std::string> names;
    QTimer poll;
    int waited = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        waited += 50;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            auto *view = dialog ? dialog->findChild<QListView *>(QStringLiteral("listView")) : nullptr;
            if (!view || !view->model()) continue;
            QAbstractItemModel *model = view->model();
            std::set<std::string> now;
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                now.insert(model->index(row, 0, view->rootIndex()).data().toString().toStdString());
            // The folder is read in the background: take the list once it stops growing.
            if (waited < 3000 && (now.empty() || now != names)) {
                names = now;
                return;
            }
            dialog->reject();
        }
    });
    poll.start(50);
    char path[MAX_PATHNAME_LEN] = "";
    const int result = FileSelectPopup(folder.c_str(), "", typeList, "类型", VAL_SELECT_BUTTON, 0, 0, 1, 0, path);
    poll.stop();
    rt::setPopupHost(driver);
    EXPECT_EQ(result, VAL_NO_FILE_SELECTED);
    return names;
}

TEST_F(Popups, FileTypeListsOfProgramsShowTheExecutablesOfThisSystem)
{
    const auto folder = std::filesystem::temp_directory_path() / ("rt_types_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "bin");
    for (const char *name : {"sdcc", "make", "c51.exe", "run.bat", "readme.txt", "notes"}) {
        std::ofstream(folder / name) << "x";
        const bool program = std::string(name) == "sdcc" || std::string(name) == "make";
        std::filesystem::permissions(folder / name, program ? std::filesystem::perms::owner_all
                                                             : std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::owner_write);
    }
    struct Case {
        const char *typeList;
        std::set<std::string> listed;
    } cases[] = {
        {"*.exe", {"bin", "sdcc", "make", "c51.exe"}},
        {"*.exe;*.bat;*.com;*.*", {"bin", "sdcc", "make", "c51.exe", "run.bat", "readme.txt", "notes"}},
        {"*.txt", {"bin", "readme.txt"}},
        {"*.*", {"bin", "sdcc", "make", "c51.exe", "run.bat", "readme.txt", "notes"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typeList);
        EXPECT_EQ(listedNames(folder, c.typeList), c.listed);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(Popups, OpeningDocumentsAndProgramsIsRecordedNotDone)
{
    char dir[MAX_PATHNAME_LEN];
    GetProjectDir(dir);
    auto exe = std::filesystem::path(dir) / "rt_fake_program";
    std::ofstream(exe) << "#!/bin/sh\n";
    std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
    // "x.exe" names the program "x" on this system.
    EXPECT_GT(OpenDocumentInDefaultViewer((exe.string() + ".exe").c_str(), 0), 32);
    EXPECT_GT(OpenDocumentInDefaultViewer("help\\教程.chm", 0), 32);
    const char *args[] = {"-a", "两个 词", nullptr};
    EXPECT_EQ(LaunchProgram("/bin/echo", args), 0);
    ASSERT_EQ(rt_test::opened().size(), 3u);
    EXPECT_EQ(rt_test::opened()[0].kind, "program");
    EXPECT_EQ(rt_test::opened()[0].path, exe.string());
    EXPECT_EQ(rt_test::opened()[1].kind, "document");
    EXPECT_EQ(rt_test::opened()[1].path, "help/教程.chm");
    EXPECT_EQ(rt_test::opened()[2].arguments, (std::vector<std::string>{"-a", "两个 词"}));

    // Started directly as well: "x.exe" is "x" when only "x" is there, and itself when it is there.
    rt_test::clearRecords();
    const char *none[] = {nullptr};
    EXPECT_EQ(LaunchProgram((exe.string() + ".exe").c_str(), none), 0);
    auto real_exe = std::filesystem::path(dir) / "rt_fake_tool.exe";
    std::ofstream(real_exe) << "#!/bin/sh\n";
    std::filesystem::permissions(real_exe, std::filesystem::perms::owner_all);
    EXPECT_EQ(LaunchProgram(real_exe.c_str(), none), 0);
    ASSERT_EQ(rt_test::opened().size(), 2u);
    EXPECT_EQ(rt_test::opened()[0].path, exe.string());
    EXPECT_EQ(rt_test::opened()[1].path, real_exe.string());
    std::filesystem::remove(real_exe);
    std::filesystem::remove(exe);
}

}  // namespace

TEST(ProgramDirectory, APrivateOneHoldsCopiesAndEndsWithTheTest)
{
    rt_test::start();
    char real[MAX_PATHNAME_LEN];
    GetProjectDir(real);
    // Named for the process: the same test may run beside this one in another run of the suite.
    const std::string probe = "rt_private_dir_probe_" + std::to_string(::getpid()) + ".dat";
    std::filesystem::path shared = std::filesystem::path(real) / probe;
    std::ofstream(shared) << "shared";

    std::filesystem::path own = rt_test::usePrivateProgramDirectory();
    char reported[MAX_PATHNAME_LEN];
    GetProjectDir(reported);
    EXPECT_EQ(own, std::filesystem::path(reported));
    EXPECT_NE(own, std::filesystem::path(real));
    // Writing the copy leaves the shared file alone.
    std::ofstream(own / probe) << "changed";
    std::ifstream in(shared);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "shared");
    std::filesystem::remove(shared);
}

TEST(ProgramDirectory, IsTheExecutablesFolderAgainInTheNextTest)
{
    char reported[MAX_PATHNAME_LEN];
    GetProjectDir(reported);
    char exe[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::filesystem::path(reported), std::filesystem::path(exe).parent_path());
}

namespace {

// Qt's own texts come in Chinese: the standard buttons of a real question box.
TEST(QtTexts, QuestionBoxButtonsReadInChinese)
{
    rt_test::start();
    rt::PopupHost *driver = rt::popupHost();
    rt::setPopupHost(nullptr);  // the real box, not the test driver's answer
    QStringList labels;
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                for (QAbstractButton *b : box->buttons()) labels << b->text();
                box->button(QMessageBox::No)->click();
            }
    });
    int answer = MessageBoxA(nullptr, "是否保存？", "brivale", MB_YESNO | MB_ICONQUESTION);
    rt::setPopupHost(driver);
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(labels.size(), 2);
    labels.sort();
    // "是(&Y)" and "否(&N)" in Qt's Chinese catalogue.
    EXPECT_TRUE(labels[0].startsWith(QString::fromUtf8(u8"否"))) << labels[0].toStdString();
    EXPECT_TRUE(labels[1].startsWith(QString::fromUtf8(u8"是"))) << labels[1].toStdString();
}

}  // namespace

namespace {

// The real file pop-up in a Chinese folder: it opens there, a name GBK cannot hold is refused with
// the message that says so (and the pop-up stays), a Chinese name comes back in GBK.
TEST(RealFileDialog, ChineseFolderAndANameOutsideGbk)
{
    rt_test::start();
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("rt_names_" + std::to_string(::getpid()));
    const fs::path folder = root / fs::path(u8"我的程序");
    fs::create_directories(folder);
    std::ofstream(folder / fs::path(u8"闪灯.vlx")) << "x";
    std::ofstream(folder / fs::path(u8"\U00020000.vlx")) << "x";

    rt::PopupHost *driver = rt::popupHost();
    rt::setPopupHost(nullptr);
    QString openedIn, refusal;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                refusal = box->text();
                box->accept();
                return;
            }
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog) continue;
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) continue;
            // Asked again on every tick the dialog is still up: on a loaded machine an accept can
            // come before the dialog takes it. Queued: a message box the accept brings up waits in
            // a loop of its own, where this timer would not tick again until the box was gone.
            if (openedIn.isEmpty()) openedIn = dialog->directory().absolutePath();
            // With the focus elsewhere Qt keeps the file the first name selected in the list
            // selected beside the second, and takes the first again.
            if (!name->hasFocus()) {
                dialog->activateWindow();
                name->setFocus();
                return;
            }
            name->setText(QString::fromUtf8(refusal.isEmpty() ? u8"\U00020000.vlx" : u8"闪灯.vlx"));
            QMetaObject::invokeMethod(dialog, [dialog] { static_cast<QDialog *>(dialog)->accept(); }, Qt::QueuedConnection);
            return;
        }
    });
    poll.start(50);
    char path[MAX_PATHNAME_LEN] = "";
    const std::string gbkFolder = root.string() + "/我的程序";
    const int result = FileSelectPopup(gbkFolder.c_str(), "", "*.vlx", "打开", VAL_LOAD_BUTTON, 0, 0, 1, 0, path);
    poll.stop();
    rt::setPopupHost(driver);

    EXPECT_EQ(openedIn.toStdString(), folder.string());
    EXPECT_TRUE(refusal.contains(QString::fromUtf8(u8"无法识别的字符"))) << refusal.toStdString();
    EXPECT_EQ(result, VAL_EXISTING_FILE_SELECTED);
    EXPECT_EQ(std::string(path), gbkFolder + "/闪灯.vlx");
    fs::remove_all(root);
}

}  // namespace

namespace {

struct Chosen {
    int result = 0;
    std::string path;
    QStringList refusals;  // texts of the message boxes shown on the way
};

// Types each name in turn into the real file pop-up's name field and presses Return; a message
// box (a refusal) is answered and the next name typed. The pop-up is cancelled when the names run out.
Chosen typeInRealFileDialog(const std::string &folder, int button, const QStringList &names)
{
    rt::PopupHost *driver = rt::popupHost();
    rt::setPopupHost(nullptr);
    Chosen chosen;
    int next = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                chosen.refusals << box->text();
                ++next;
                box->accept();
                return;
            }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            auto *field = dialog && dialog->isVisible() ? dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!field) continue;
            if (next >= names.size()) {
                dialog->reject();
                return;
            }
            // Typed into the field that has the focus, as a user types: without it, Qt puts the
            // name of a file its reading of the field selects in the list into the field.
            if (!field->hasFocus()) {
                dialog->activateWindow();
                field->setFocus();
                return;
            }
            if (field->text() != names[next]) {
                field->selectAll();
                QTest::keyClick(field, Qt::Key_Delete);
                // Key by key, each with its character, as an input method delivers them.
                for (char32_t code : names[next].toUcs4()) {
                    const QString ch = QString::fromUcs4(&code, 1);
                    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
                    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
                    QCoreApplication::sendEvent(field, &press);
                    QCoreApplication::sendEvent(field, &release);
                }
            }
            // Queued: a message box the key brings up waits in a loop of its own, where this
            // timer would not tick again until the box was gone.
            QMetaObject::invokeMethod(field, [field] { QTest::keyClick(field, Qt::Key_Return); }, Qt::QueuedConnection);
            return;
        }
    });
    poll.start(50);
    char path[MAX_PATHNAME_LEN] = "";
    chosen.result = FileSelectPopup(folder.c_str(), "zelkor.hex", "*.*", "选择", button, 0, 0, 1, 1, path);
    poll.stop();
    rt::setPopupHost(driver);
    chosen.path = path;
    return chosen;
}

// A typed name holding a double quote is the name of one file, where it was typed (Qt reads quotes
// as a list of names, and took `新"名".hex` for `名`); a name holding "\" would be read as two
// parts of a path and is refused with a message, in the open and the save pop-ups alike.
TEST(RealFileDialog, TypedNamesWithQuotesOrBackslashes)
{
    rt_test::start();
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("rt_typed_" + std::to_string(::getpid()));
    const fs::path out = root / fs::path(u8"输出");
    fs::create_directories(out);
    // What the list reading of the names would take.
    std::ofstream(out / fs::path(u8"名")) << "decoy";
    std::ofstream(root / fs::path(u8"名")) << "decoy";
    std::ofstream(out / fs::path(u8"旧\"名\".vlx")) << "x";
    std::ofstream(out / fs::path(u8"旧\\名.vlx")) << "x";
    const std::string gbkRoot = root.string(), gbkOut = root.string() + "/输出";
    const QString outQ = QString::fromStdString(out.string());

    struct Case {
        const char *what;
        std::string opensIn;
        int button;
        QStringList typed;
        int result;
        std::string path;
        QStringList refusals;  // a text each refusal shows
    } cases[] = {
        {"save, name", gbkOut, VAL_SAVE_BUTTON, {QString::fromUtf8(u8"新\"名\".hex")}, VAL_NEW_FILE_SELECTED,
         gbkOut + "/新\"名\".hex", {}},
        {"save, whole path from another folder", gbkRoot, VAL_SAVE_BUTTON,
         {outQ + QString::fromUtf8(u8"/新\"名\" 運.vlx")}, VAL_NEW_FILE_SELECTED, gbkOut + "/新\"名\" 運.vlx", {}},
        {"open, existing name", gbkOut, VAL_LOAD_BUTTON, {QString::fromUtf8(u8"旧\"名\".vlx")},
         VAL_EXISTING_FILE_SELECTED, gbkOut + "/旧\"名\".vlx", {}},
        {"open, missing name, then an existing one", gbkOut, VAL_LOAD_BUTTON,
         {QString::fromUtf8(u8"无\"此\".vlx"), QString::fromUtf8(u8"旧\"名\".vlx")}, VAL_EXISTING_FILE_SELECTED,
         gbkOut + "/旧\"名\".vlx", {QString::fromUtf8(u8"无\"此\".vlx")}},
        {"save, backslash, then a plain name", gbkOut, VAL_SAVE_BUTTON,
         {QString::fromUtf8(u8"新\\名.hex"), QString::fromUtf8(u8"新名.hex")}, VAL_NEW_FILE_SELECTED,
         gbkOut + "/新名.hex", {QString::fromUtf8(u8"反斜杠")}},
        {"open, existing name with a backslash, then a quoted one", gbkOut, VAL_LOAD_BUTTON,
         {QString::fromUtf8(u8"旧\\名.vlx"), QString::fromUtf8(u8"旧\"名\".vlx")}, VAL_EXISTING_FILE_SELECTED,
         gbkOut + "/旧\"名\".vlx", {QString::fromUtf8(u8"反斜杠")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Chosen chosen = typeInRealFileDialog(c.opensIn, c.button, c.typed);
        EXPECT_EQ(chosen.result, c.result);
        EXPECT_EQ(chosen.path, c.path);
        ASSERT_EQ(chosen.refusals.size(), c.refusals.size()) << chosen.refusals.join('|').toStdString();
        for (qsizetype i = 0; i < c.refusals.size(); ++i)
            EXPECT_TRUE(chosen.refusals[i].contains(c.refusals[i])) << chosen.refusals[i].toStdString();
    }
    fs::remove_all(root);
}

}  // namespace

/*
 * Plays the user for tests of the runtime. Answers are queued beforehand in the one Driver, which
 * is installed as the pop-up host during static initialisation; each pop-up is recorded, then
 * takes the front answer, and a missing or wrong one fails the test. Input calls look up a panel
 * and control by number, ask whether the runtime would accept input there, and send Qt events or
 * change the widget directly. Reading calls report texts, menus, icons and pixels, many after
 * settling the panel. A listener clears queue, records and clock before each test, so nothing
 * queued carries over.
 */
#include "runtime_testing.h"

#include "fs_name.h"

#include "runtime.h"
#include "runtime_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <variant>
#include <optional>

namespace rt_test {
namespace {

// The four answer types are kept apart so that an answer meant for one kind of pop-up cannot be
// taken by another.
struct BoxAnswer { int result; };
struct PopupOk {};
struct FileAnswer { int result; std::string path; };
// When none is true the label is ignored and the menu closes without a choice.
struct MenuAnswer { std::string label; bool none; };
using Answer = std::variant<BoxAnswer, PopupOk, FileAnswer, MenuAnswer>;

// The cases follow the order of the alternatives in Answer, with the menu answer as the default.
// Reordering the variant without changing this switch would put wrong names into the failure
// messages.
const char *nameOf(const Answer &a)
{
    switch (a.index()) {
    case 0: return "MessageBoxA";
    case 1: return "MessagePopup";
    case 2: return "FileSelectPopup";
    default: return "PopupMenu";
    }
}

// The titles of the program's windows on screen now (GBK).
std::vector<std::string> windowsOnScreen();

// Each pop-up method works in the same order: record the pop-up, call cameUp, take an answer with
// next. An unanswered pop-up is therefore still in the records, and each method has a fallback
// result for it, so the program under test goes on instead of waiting.
class Driver : public rt::PopupHost {
public:
    std::deque<Answer> answers;
    std::vector<PopupRecord> shown;
    std::vector<OpenRecord> opens;
    // Decides only the code returned by openDocument and launchProgram; both record the call
    // either way and start nothing.
    bool openSucceeds = true;
    std::function<void()> whileUp;  // runs as the next pop-up comes, before its answer is taken

    // The next answer when it fits this pop-up; otherwise the test fails naming the pop-up.
    template <class T>
    const T *next(const char *api, const std::string &title, const std::string &text)
    {
        // An empty queue is reported as a test failure and not as an exception, because the caller
        // here is the program under test and has to get some result back.
        if (answers.empty()) {
            ADD_FAILURE() << "unanswered " << api << " \"" << rt_gbk_to_utf8(title) << "\": \""
                          << rt_gbk_to_utf8(text) << "\"";
            return nullptr;
        }
        // A mismatched answer stays at the front of the queue, so later pop-ups of other kinds
        // fail as well. The first failure is the one to look at.
        if (!std::holds_alternative<T>(answers.front())) {
            ADD_FAILURE() << api << " \"" << rt_gbk_to_utf8(title) << "\" shown while the next queued answer is for "
                          << nameOf(answers.front());
            return nullptr;
        }
        // The answer is moved out of the queue's reach before the pop, since popping destroys the
        // front element. The returned pointer points into current and holds only until the next
        // successful call.
        current = answers.front();
        answers.pop_front();
        return &std::get<T>(current);
    }

    int messageBox(const std::string &text, const std::string &caption, unsigned style) override
    {
        shown.push_back({"MessageBoxA", caption, text, style, ""});
        // Must follow the push, because it fills in the last record, and come before next, so that
        // a whileUp function can still queue the answer for this very pop-up.
        cameUp();
        auto *a = next<BoxAnswer>("MessageBoxA", caption, text);
        // The queued result is returned as it is; it is not checked against the buttons the box
        // offers.
        if (a) return a->result;
        // The safe way out: no, cancel, or the only button.
        switch (style & 0xFu) {
        case MB_YESNO: return IDNO;
        case MB_OKCANCEL: case MB_YESNOCANCEL: return IDCANCEL;
        default: return IDOK;
        }
    }

    void messagePopup(const std::string &title, const std::string &message) override
    {
        shown.push_back({"MessagePopup", title, message, 0, ""});
        cameUp();
        next<PopupOk>("MessagePopup", title, message);
    }

    int fileSelect(const rt::FileSelectRequest &request, std::string &path) override
    {
        // The record has no fields of its own for a file dialog: file spec and type list share the
        // text, joined by a bar, and the button kind goes where a message box has its style.
        shown.push_back({"FileSelectPopup", request.title, request.fileSpec + "|" + request.typeList,
                         static_cast<unsigned>(request.button), request.directory});
        cameUp();
        auto *a = next<FileAnswer>("FileSelectPopup", request.title, request.fileSpec);
        if (!a) return 0;
        // A real dialog without a cancel button could not give this result, so the test is failed
        // for asking for it. The program still gets 0.
        if (a->result == 0 && !request.allowCancel) {
            ADD_FAILURE() << "FileSelectPopup \"" << rt_gbk_to_utf8(request.title)
                          << "\" has no cancel button but the test cancelled it";
            return 0;
        }
        // On a cancel the caller's path is left untouched.
        if (a->result == 0) return 0;
        path = a->path;
        return 1;
    }

    int popupMenu(int, const std::vector<std::string> &labels) override
    {
        // The lines are joined into one text for the record and the failure messages: "Open" and
        // "Close" become "Open|Close".
        std::string all;
        for (auto &l : labels) all += (all.empty() ? "" : "|") + l;
        shown.push_back({"PopupMenu", "", all, 0, ""});
        cameUp();
        auto *a = next<MenuAnswer>("PopupMenu", "", all);
        if (!a || a->none) return -1;
        // The result is the zero-based position of the line. If two lines have the same label, the
        // first one is picked.
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == a->label) return static_cast<int>(i);
        // The answer has already left the queue by now, so a wrong label uses it up, unlike an
        // answer of the wrong kind.
        ADD_FAILURE() << "pop-up menu has no line \"" << rt_gbk_to_utf8(a->label) << "\" (lines: " << rt_gbk_to_utf8(all) << ")";
        return -1;
    }

    // Only recorded: it takes no answer and does not call cameUp, so a pending whileUp function
    // waits for the next real pop-up.
    void inputRefused(const std::string &message) override { shown.push_back({"InputRefused", "", message, 0, ""}); }

    int openDocument(const std::string &path) override
    {
        opens.push_back({"document", path, {}});
        return openSucceeds ? 33 : 2;
    }

    int launchProgram(const std::string &program, const std::vector<std::string> &arguments) override
    {
        opens.push_back({"program", program, arguments});
        return openSucceeds ? 0 : -1;
    }

private:
    // The pop-up just recorded is up: what is on screen goes with its record.
    void cameUp()
    {
        shown.back().windowsShown = windowsOnScreen();
        // The function is taken out before it is called. It thus runs once, and it may set a new
        // one for the pop-up after this without that being wiped on return.
        if (auto look = std::exchange(whileUp, nullptr)) look();
    }

    // Keeps the last taken answer alive while the pop-up method reads it through the pointer from
    // next.
    Answer current;
};

// A local static is built on first use, so the driver exists when g_install asks for it during
// static initialisation, whatever the order of the globals.
Driver &driver()
{
    static Driver d;
    return d;
}

// Empty while the test has no private directory, which is what dropPrivateProgramDirectory checks
// before it removes anything.
std::filesystem::path g_privateProgramDirectory;

// Can be called at any time, also twice in a row. The runtime is taken off the directory before
// the files go, so it is not left pointing at a removed folder.
void dropPrivateProgramDirectory()
{
    if (g_privateProgramDirectory.empty()) return;
    rt::setProgramDirectory("");
    std::error_code ignored;
    // Errors are ignored so that a file that cannot be removed does not throw out of a test
    // listener. The icons entry is a symbolic link, and remove_all removes the link and not the
    // pictures behind it.
    std::filesystem::remove_all(g_privateProgramDirectory, ignored);
    g_privateProgramDirectory.clear();
}

// Every test starts with an empty queue and empty records.
class ResetEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        // Also drops a whileUp function that the previous test set but no pop-up ever ran.
        clearAnswers();
        clearRecords();
        driver().openSucceeds = true;
        rt::clearClock();
    }
    // Done at the end of the test and not only at the next start, so the last test of the run
    // leaves no directory behind either.
    void OnTestEnd(const ::testing::TestInfo &) override { dropPrivateProgramDirectory(); }
};

// Its constructor does the set-up before main runs, so a test program gets the pop-up host and the
// resetting listener just by linking this code. The listener list takes ownership of the listener
// appended to it.
struct Install {
    Install()
    {
        rt::setPopupHost(&driver());
        ::testing::UnitTest::GetInstance()->listeners().Append(new ResetEachTest);
    }
};
Install g_install;

}  // namespace

// Starts the runtime once per process: a second call finds the application object and does
// nothing, so each test can call it without knowing whether another did.
void start()
{
    if (!QCoreApplication::instance()) {
        // Static, because a Qt application may go on using its argument strings after the start
        // call has returned.
        static char name[] = "runtime-test";
        static char *argv[] = {name, nullptr};
        InitCVIRTEEx(nullptr, argv, nullptr);
    }
}

// Gives the running test its own copy of the program directory and points the runtime at it. The
// directory lasts until the test ends or until the next call, which replaces it.
std::string usePrivateProgramDirectory(const std::string &suffix)
{
    namespace fs = std::filesystem;
    // Has to come before GetProjectDir, or a second call in the same test would ask for the
    // project directory while the earlier private one is still set.
    dropPrivateProgramDirectory();
    char real[MAX_PATHNAME_LEN] = "";
    GetProjectDir(real);
    // The process id keeps test programs running side by side apart, and the serial number keeps
    // apart the calls within one: the second call in process 4711 with suffix "x" gives a name
    // ending in "-4711-2x".
    static int serial = 0;
    const std::string name = (fs::temp_directory_path() / ("brivale-program-" + std::to_string(::getpid()) + "-" +
                                                         std::to_string(++serial)))
                                 .string() +
                             suffix;
    // The name stays as a string for the runtime and the caller, while file operations use the
    // path that fsname::path makes of it. The two should not be mixed up where the suffix holds
    // characters outside ASCII.
    fs::path own = fsname::path(name);
    // Process ids are used again, so a run that was killed may have left a directory of the same
    // name with old data in it.
    fs::remove_all(own);
    fs::create_directories(own);
    // Data files are copied, since tests write them; the pictures are only read.
    for (const auto &entry : fs::directory_iterator(fsname::path(real))) {
        const fs::path &from = entry.path();
        const std::string ext = from.extension().string();
        // The extensions are compared exactly, so a file ending in ".DAT" is not copied.
        // Subdirectories other than icons are left out too.
        if (entry.is_regular_file() && (ext == ".uir" || ext == ".dat" || ext == ".urf")) {
            // A test beside this one may take its own file out of the shared folder meanwhile.
            std::error_code failed;
            fs::copy_file(from, own / from.filename(), failed);
            // A failed copy counts only if the source is still there; a file that vanished between
            // the listing and the copy is simply skipped.
            if (failed && fs::exists(from))
                throw fs::filesystem_error("cannot copy into the private program directory", from, own, failed);
        } else if (entry.is_directory() && from.filename() == "icons")
            fs::create_directory_symlink(from, own / "icons");
    }
    // Remembered before the runtime is switched over, so that the listener can find and remove it
    // at the end of the test.
    g_privateProgramDirectory = own;
    rt::setProgramDirectory(name);
    return name;
}

// Answers are used in the order they were queued, over all kinds of pop-up together. A test queues
// them in the order in which the program will show its pop-ups.
void answerMessageBox(int result) { driver().answers.push_back(BoxAnswer{result}); }
void answerMessagePopup() { driver().answers.push_back(PopupOk{}); }
void answerFileSelect(int result, const std::string &path) { driver().answers.push_back(FileAnswer{result, path}); }
void answerPopupMenu(const std::string &label) { driver().answers.push_back(MenuAnswer{label, false}); }
void answerPopupMenuNone() { driver().answers.push_back(MenuAnswer{"", true}); }
// A test can check for 0 at its end to prove that each pop-up it expected did come, since
// left-over answers are not a failure by themselves.
int pendingAnswers() { return static_cast<int>(driver().answers.size()); }
void clearAnswers()
{
    driver().answers.clear();
    driver().whileUp = nullptr;
}
// Holds one function only: a second call before the pop-up comes replaces the first.
void whileNextPopupIsUp(std::function<void()> look) { driver().whileUp = std::move(look); }

// A reference to the live list: it grows with later pop-ups and is emptied by clearRecords, so a
// test that wants to compare before and after needs a copy. References to single records do not
// survive growth.
const std::vector<PopupRecord> &popups() { return driver().shown; }
const std::vector<OpenRecord> &opened() { return driver().opens; }
void clearRecords()
{
    driver().shown.clear();
    driver().opens.clear();
}
void setOpenSucceeds(bool succeeds) { driver().openSucceeds = succeeds; }

}  // namespace rt_test

// ---- user input ------------------------------------------------------------------------------

#include "../src/core.h"
#include "../src/rt_internal.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>
#include <QRadioButton>
#include <QFontMetrics>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QElapsedTimer>
#include <QThread>
#include <QSaveFile>
#include <QScreen>
#include <QEventLoop>

namespace rt_test {
namespace {

// Covers all visible top-level widgets of the application, so one without a title gives an empty
// string.
std::vector<std::string> windowsOnScreen()
{
    std::vector<std::string> titles;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) titles.push_back(rt::fromQ(w->windowTitle()));
    return titles;
}

}  // namespace
}  // namespace rt_test

namespace rt_test {
namespace {

// What a panel and control number lead to. The shared pointers keep panel and control objects
// alive during the call, but not the widget, which a callback may delete; code that uses the
// widget after sending an event needs a QPointer.
struct Target {
    std::shared_ptr<rt::Panel> panel;
    std::shared_ptr<rt::Control> control;
    QWidget *widget = nullptr;
};

// Control 0 stands for the panel itself, whose canvas is then the widget. An unknown number leaves
// the fields after it null, so callers test widget or go through allowed.
Target target(int panel, int control)
{
    Target t;
    t.panel = rt::findPanel(panel);
    if (!t.panel) return t;
    if (control) {
        t.control = rt::findCtrl(panel, control);
        if (t.control) t.widget = t.control->widget;
    } else {
        t.widget = t.panel->canvas;
    }
    return t;
}

// Null-proof, so it can be asked about any Target. For the panel itself the control passed on is
// null.
bool allowed(const Target &t)
{
    return t.panel && t.widget && rt::acceptsInput(*t.panel, t.control.get());
}

// Buttons with a check box or radio indicator take clicks on the indicator.
QPoint clickPoint(QWidget *w)
{
    // The middle of a wide box may lie beyond its indicator and text. For a box 20 pixels high the
    // point is (8, 10).
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) return {8, w->height() / 2};
    return w->rect().center();
}

// Where the mouse lands on the control: the innermost widget at the click point (a list's or
// text box's viewport, a numeric's edit field), as the window system would deliver it.
struct Landing {
    QWidget *widget;
    QPoint at;
};
Landing landing(QWidget *w)
{
    QPoint at = clickPoint(w);
    // The point has to be converted along with the widget, since mouse events carry positions
    // relative to their receiver.
    if (QWidget *inner = w->childAt(at)) return {inner, inner->mapFrom(w, at)};
    return {w, at};
}

}  // namespace

bool acceptsInput(int panel, int control) { return allowed(target(panel, control)); }

// The click is sent even where the runtime would refuse it, so a test can show that a dimmed or
// blocked control does not react. The result says whether it should have been taken; false also
// stands for a control that does not exist.
bool click(int panel, int control)
{
    Target t = target(panel, control);
    if (!t.widget) return false;
    // Asked before the click, because the callback it sets off may dim, hide or discard the
    // control or open another panel.
    bool ok = allowed(t);
    Landing l = landing(t.widget);
    QTest::mouseClick(l.widget, Qt::LeftButton, {}, l.at);
    return ok;
}

bool doubleClick(int panel, int control)
{
    Target t = target(panel, control);
    if (!t.widget) return false;
    bool ok = allowed(t);
    Landing l = landing(t.widget);
    // The first click can already run a callback that deletes the widget. Each further event is
    // sent only if it still exists, and the sequence just stops otherwise.
    QPointer<QWidget> alive = l.widget;
    QTest::mouseClick(l.widget, Qt::LeftButton, {}, l.at);
    // The window system's second press comes as a press and a double click; the button is let go
    // after them, as the window system sends it.
    if (alive) QTest::mousePress(l.widget, Qt::LeftButton, {}, l.at);
    if (alive) QTest::mouseDClick(l.widget, Qt::LeftButton, {}, l.at);
    if (alive) QTest::mouseRelease(l.widget, Qt::LeftButton, {}, l.at);
    return ok;
}

bool rightClick(int panel, int control)
{
    Target t = target(panel, control);
    if (!t.widget) return false;
    bool ok = allowed(t);
    Landing l = landing(t.widget);
    QTest::mouseClick(l.widget, Qt::RightButton, {}, l.at);
    return ok;
}

bool typeText(int panel, int control, const std::string &text)
{
    return typeTextUtf8(panel, control, rt_gbk_to_utf8(text));
}

namespace {
// The widget that takes the keys: an editable combo box types into its line edit.
QWidget *editorOf(QWidget *w)
{
    // A combo box that is not editable has no line edit and takes the keys itself.
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->lineEdit()) return combo->lineEdit();
    return w;
}
}  // namespace

// Pastes whatever the clipboard holds at the moment, at the cursor or over the selection, without
// clearing the old text first. Unlike click, it sends nothing when input is not accepted.
bool pasteInto(int panel, int control)
{
    Target t = target(panel, control);
    if (!t.widget || !allowed(t)) return false;
    QTest::keyClick(editorOf(t.widget), Qt::Key_V, Qt::ControlModifier);
    return true;
}

bool typeTextUtf8(int panel, int control, const std::string &utf8)
{
    Target t = target(panel, control);
    if (!t.widget || !allowed(t)) return false;
    QWidget *w = editorOf(t.widget);
    // Focus events are sent straight to the widget, so typing also works when its window is not
    // the active one. Handlers that begin an edit on focus still run.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(w, &in);
    // Selecting everything and pressing Delete makes the typed text replace the old one. An empty
    // string therefore clears the control.
    if (auto *e = qobject_cast<QLineEdit *>(w)) e->selectAll();
    if (auto *box = qobject_cast<QPlainTextEdit *>(w)) box->selectAll();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(w)) spin->selectAll();
    QTest::keyClick(w, Qt::Key_Delete);
    // Key by key with the character as the event's text, as an input method delivers it.
    for (char32_t code : QString::fromUtf8(utf8).toUcs4()) {
        // Going by code points keeps a character outside the basic plane together: it arrives as
        // one key press whose text is two UTF-16 units, not as two broken halves. The key code is
        // 0, so only the text counts.
        QString ch = QString::fromUcs4(&code, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
        QCoreApplication::sendEvent(w, &press);
        QCoreApplication::sendEvent(w, &release);
    }
    // A numeric control is finished with Return and gets no focus-out event after it, so its entry
    // is not finished twice.
    if (qobject_cast<QDoubleSpinBox *>(w)) {
        QTest::keyClick(w, Qt::Key_Return);
        return true;
    }
    // Leaving the field is how other text controls learn that the entry is over.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
    return true;
}

bool pickRingItem(int panel, int control, const std::string &label)
{
    Target t = target(panel, control);
    // The cast gives null both for a missing widget and for a control of another kind, so one test
    // covers both.
    auto *ring = qobject_cast<QComboBox *>(t.widget);
    if (!ring || !allowed(t)) return false;
    int index = ring->findText(rt::toQ(label), Qt::MatchExactly);
    if (index < 0) return false;
    // setCurrentIndex alone does not emit activated, which Qt keeps for choices made by the user,
    // so the signal is sent by hand. It is sent even when the line was already current, as it is
    // when a user picks the same line again.
    ring->setCurrentIndex(index);
    emit ring->activated(index);
    return true;
}

// Makes the line current without a mouse event, so no click reaches the list. Use click for tests
// that depend on one.
bool pickListLine(int panel, int control, int index)
{
    Target t = target(panel, control);
    auto *list = qobject_cast<QListWidget *>(t.widget);
    if (!list || !allowed(t) || index < 0 || index >= list->count()) return false;
    list->setCurrentRow(index);
    return true;
}

namespace {
// The line of a list box taking input that has a check box; null for none.
QListWidgetItem *checkableLine(int panel, int control, int index)
{
    // A null result can mean no such control, not a list, no input accepted, an index out of range
    // or a line without a check box; callers do not tell these apart.
    Target t = target(panel, control);
    auto *list = qobject_cast<QListWidget *>(t.widget);
    if (!list || !allowed(t) || index < 0 || index >= list->count()) return nullptr;
    QListWidgetItem *item = list->item(index);
    return item->flags() & Qt::ItemIsUserCheckable ? item : nullptr;
}
}  // namespace

// Flips the state in the item itself, without the mouse. clickListCheck goes through the indicator
// on screen and so also tests the list's handling of the click.
bool tickListLine(int panel, int control, int index)
{
    QListWidgetItem *item = checkableLine(panel, control, index);
    if (!item) return false;
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    return true;
}

bool clickListCheck(int panel, int control, int index)
{
    QListWidgetItem *item = checkableLine(panel, control, index);
    if (!item) return false;
    QListWidget *list = item->listWidget();
    // A line outside the view has its rectangle outside the viewport, and a click there would
    // miss, so it is scrolled into sight before its position is read.
    list->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.rect = list->visualItemRect(item);
    // The style places the indicator only for an item that claims to have one; without this flag
    // the rectangle would be empty and the click would land elsewhere.
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, box.center());
    // True means the click was sent. Whether the tick changed is for the test to read.
    return true;
}

// Menus belong to the panel and not to a control, so the panel is asked with a null control
// whether it takes input. A disabled item is refused before it is triggered.
bool chooseMenuItem(int panel, int item)
{
    auto p = rt::findPanel(panel);
    if (!p || !p->menuBar) return false;
    QAction *action = rt::menuAction(p->menuBar, item);
    if (!action || !action->isEnabled() || !rt::acceptsInput(*p, nullptr)) return false;
    action->trigger();
    return true;
}

bool pressShortcut(int panel, const std::string &keys)
{
    auto p = rt::findPanel(panel);
    if (!p || !p->menuBar) return false;
    QKeySequence wanted(QString::fromStdString(keys));
    // Several items may have the same shortcut. They are tried in turn until one is enabled and
    // can be chosen, and only that one is triggered.
    for (int id : rt::menuItemsWithShortcut(p->menuBar, wanted))
        if (chooseMenuItem(panel, id)) return true;
    return false;
}

bool pressKeys(int panel, int control, const std::string &keys)
{
    Target t = target(panel, control);
    if (!t.widget || !allowed(t)) return false;
    QWidget *w = editorOf(t.widget);
    w->activateWindow();
    // Activation is up to the window system and takes a while. Without the wait the widget could
    // get its key before it really has the focus, and code that looks at the focus would see
    // another state.
    if (!QTest::qWaitForWindowActive(w->window())) return false;
    w->setFocus(Qt::MouseFocusReason);
    const QKeySequence sequence(QString::fromStdString(keys));
    // An empty sequence has no first key, so it must be turned away before sequence[0] is read.
    if (sequence.isEmpty()) return false;
    // Only the first combination is pressed: of "Ctrl+K, Ctrl+C" just Ctrl+K is sent.
    QTest::keyClick(w, sequence[0].key(), sequence[0].keyboardModifiers());
    return true;
}

bool pressToolbarButton(int toolbar, int button)
{
    QToolButton *b = rt::toolbarButton(toolbar, button);
    if (!b) return false;
    rt::Panel *p = rt::panelOfWidget(b);
    // Worked out before the click, as the button's callback may change or remove the toolbar.
    bool ok = p && rt::acceptsInput(*p, nullptr) && b->isVisible() && b->isEnabled();
    QTest::mouseClick(b, Qt::LeftButton);
    return ok;
}

bool pressCloseBox(int panel)
{
    Target t = target(panel, 0);
    if (!t.panel) return false;
    bool ok = allowed(t);
    // Goes through Qt's close event, as the close box does, so the program's own handling decides
    // whether the panel really goes. The result tells only whether the panel took input
    // beforehand.
    t.panel->window->close();
    return ok;
}

bool mouseMove(int panel, int control, int x, int y)
{
    Target t = target(panel, control);
    if (!t.widget) return false;
    bool ok = allowed(t);
    // The position is relative to the control's widget, which gets the event itself and not a
    // child under that point. No button is held, and the real mouse pointer stays where it is.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), t.widget->mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(t.widget, &move);
    return ok;
}

bool scrollPanel(int panel, int offset)
{
    Target t = target(panel, 0);
    if (t.panel) rt::settlePanel(*t.panel);  // as the mouse on the bar would
    // allowed comes first because it also rules out a missing panel before its scroll bar is
    // touched.
    if (!allowed(t) || !t.panel->vscroll->isVisible()) return false;
    t.panel->vscroll->setValue(offset);
    // Setting the value does not emit actionTriggered, which Qt sends only for actions of the
    // user, so it is added by hand after the value is in place. setValue keeps the offset within
    // the bar's range, so a larger one ends at the limit.
    emit t.panel->vscroll->actionTriggered(QAbstractSlider::SliderMove);
    processEvents();
    return true;
}

namespace {
// Wheel notches where the mouse rests, in the middle of `at`, delivered as the window system's
// are: a wheel no widget takes goes on to its parents.
void turnWheelOver(QWidget *at, int notches)
{
    const QPointF middle = QPointF(at->rect().center());
    for (int i = 0; i < std::abs(notches); ++i) {
        // One notch is 120 units in Qt, positive when turned away from the user. A count of -3
        // sends three events of -120, and 0 sends none.
        QWheelEvent wheel(middle, at->mapToGlobal(middle), QPoint(), QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // The mark makes the event count as one from the window system. It goes through notify,
        // since sendEvent would clear the mark again.
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(at, &wheel);
    }
    processEvents();
}
}  // namespace

bool scrollTextBox(int panel, int control, int notches)
{
    Target t = target(panel, control);
    auto *box = qobject_cast<QPlainTextEdit *>(t.widget);
    if (!box) return false;
    // A widget is only ever found together with its panel, so the panel can be used here without
    // another test.
    rt::settlePanel(*t.panel);
    bool ok = allowed(t);
    turnWheelOver(box->viewport(), notches);
    return ok;
}

bool turnWheel(int panel, int control, int notches)
{
    Target t = target(panel, control);
    if (!t.widget) return false;
    rt::settlePanel(*t.panel);
    bool ok = allowed(t);
    auto *area = qobject_cast<QAbstractScrollArea *>(t.widget);
    // Scroll areas, such as lists and text boxes, get their wheel events at the viewport, so the
    // turn starts there; any other control gets it directly.
    turnWheelOver(area ? area->viewport() : t.widget, notches);
    return ok;
}

bool clickScrollArrow(int panel, bool down)
{
    Target t = target(panel, 0);
    if (t.panel) rt::settlePanel(*t.panel);
    if (!allowed(t) || !t.panel->vscroll->isVisible()) return false;
    QScrollBar *bar = t.panel->vscroll;
    QStyleOptionSlider option;
    // The style can place the arrow only if it knows the bar's direction, range and position.
    // These are copied by hand because the bar's own function for filling the option is protected.
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect arrow = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     down ? QStyle::SC_ScrollBarAddLine : QStyle::SC_ScrollBarSubLine, bar);
    // Some styles draw scroll bars without arrows; there is then nothing to click.
    if (arrow.isEmpty()) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, arrow.center());
    processEvents();
    return true;
}

std::vector<std::string> textBoxLinesInView(int panel, int control)
{
    Target t = target(panel, control);
    auto *box = qobject_cast<QPlainTextEdit *>(t.widget);
    if (!box) return {};
    rt::settlePanel(*t.panel);
    QRect view = box->viewport()->rect();
    // The first and last lines are those under the top and bottom edge of the view, so lines only
    // partly visible count too. Lines are text blocks: one that is wrapped over several rows
    // appears once, in full.
    int first = box->cursorForPosition(view.topLeft()).blockNumber();
    int last = box->cursorForPosition(view.bottomLeft()).blockNumber();
    std::vector<std::string> lines;
    for (int i = first; i <= last; ++i) lines.push_back(rt::fromQ(box->document()->findBlockByNumber(i).text()));
    return lines;
}

bool dragControl(int panel, int control, int dx, int dy, bool resize)
{
    Target t = target(panel, control);
    if (!t.widget || !t.control) return false;
    bool ok = allowed(t);
    // The drag can run callbacks that delete the control; the remaining moves and the release are
    // then left out.
    QPointer<QWidget> w = t.widget;
    Qt::KeyboardModifiers keys = resize ? Qt::ControlModifier | Qt::ShiftModifier : Qt::ControlModifier;
    QPoint start = w->rect().center();
    QPointF global = w->mapToGlobal(QPointF(start));
    QTest::mousePress(w, Qt::LeftButton, keys, start);
    // The widget may move under the mouse: positions are reckoned from where the drag began.
    for (int step = 1; step <= 2 && w; ++step) {
        // Half the way, then all of it: a dx of 40 gives moves to 20 and 40. The point is kept in
        // screen coordinates and converted again at each step; a fixed local point would shift
        // along with the widget.
        QPointF at = global + QPointF(dx * step / 2.0, dy * step / 2.0);
        QMouseEvent move(QEvent::MouseMove, w->mapFromGlobal(at), at, Qt::NoButton, Qt::LeftButton, keys);
        QCoreApplication::sendEvent(w, &move);
    }
    if (w) QTest::mouseRelease(w, Qt::LeftButton, keys, w->mapFromGlobal((global + QPointF(dx, dy)).toPoint()));
    return ok;
}

std::string hoverTooltip(int panel, int control)
{
    Target t = target(panel, control);
    if (!t.widget || !t.widget->isVisible()) return {};
    // Clears any tip of an earlier control, so that its text is not taken for this one's.
    QToolTip::hideText();
    QWidget *w = editorOf(t.widget);
    QPoint at = w->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
    QCoreApplication::sendEvent(w, &help);
    // Accepted only by a widget that showed its tip; a tip label of an earlier one may linger.
    std::string text = help.isAccepted() && QToolTip::isVisible() ? rt::fromQ(QToolTip::text()) : std::string();
    QToolTip::hideText();
    return text;
}

int topPopup() { return rt::popupStack().empty() ? 0 : rt::popupStack().back(); }

void advanceTimers(double seconds) { rt::stepControlTimers(seconds); }
void setClock(int year, int month, int day, int hour, int minute, int second) { rt::setClock(year, month, day, hour, minute, second); }

// Objects given to deleteLater are removed first, because processEvents alone can leave them
// waiting when it is called outside a running loop. Tests can then rely on discarded widgets being
// gone.
void processEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

bool loopEndsAtOnce()
{
    // Must differ from any code the program itself passes to QuitUserInterface, or a loop it ended
    // would look like one the guard ended.
    constexpr int still_running = -99999;
    // A loop that runs at all takes this at its first pass; the guard dies with the call, so it
    // never reaches a later loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QuitUserInterface(still_running); });
    guard.start(0);
    // Any other result means the loop ended before the guard's timer had its turn.
    return RunUserInterface() != still_running;
}

std::vector<double> stripChartPoints(int panel, int control)
{
    auto c = rt::findCtrl(panel, control);
    return c && c->widget ? rt::stripChartPoints(c->widget) : std::vector<double>();
}

std::vector<int> trayIcons() { return rt::trayIconHandles(); }

bool menuItem(int panel, int item, MenuItemRecord &out)
{
    auto p = rt::findPanel(panel);
    if (!p || !p->menuBar) return false;
    QAction *action = rt::menuAction(p->menuBar, item);
    if (!action) return false;
    // Clears what a reused record held before, so that an item without a callback ends up with an
    // empty command.
    out = MenuItemRecord{};
    out.separator = action->isSeparator();
    // An item that opens a submenu has its visible name as the submenu's title.
    out.label = rt::fromQ(action->menu() ? action->menu()->title() : action->text());
    out.shortcut = rt::fromQ(action->shortcut().toString(QKeySequence::PortableText));
    out.image = rt::fromQ(action->property("rt_image").toString());
    // Kept apart from the image name: an item can have a name recorded while no icon is in place.
    out.imageShown = !action->icon().isNull();
    out.dimmed = action->property("rt_dimmed").toBool();
    if (MenuCallbackPtr fn = rt::menuItemCallback(p->menuBar, item)) {
        out.command = rt::menuCallbackName(fn);
        // Keeps an item whose callback has no known name apart from one without a callback.
        if (out.command.empty()) out.command = "(unnamed)";
    }
    return true;
}

bool toolbarButton(int toolbar, int button, ToolbarButtonRecord &out)
{
    QToolButton *b = rt::toolbarButton(toolbar, button);
    if (!b) return false;
    out.tooltip = rt::fromQ(b->toolTip());
    out.image = rt::fromQ(b->property("rt_image").toString());
    out.imageShown = !b->icon().isNull();
    out.menuItem = rt::toolbarButtonMenuItem(toolbar, button);
    return true;
}

int toolbarButtons(int toolbar) { return rt::toolbarButtonCount(toolbar); }

bool trayIcon(int icon, TrayRecord &out)
{
    return rt::trayIconState(icon, &out.image, &out.tooltip, &out.menu, &out.entries);
}

bool trayPick(int icon, int entry) { return rt::pickTrayEntry(icon, entry); }

// Handles events while it waits, so that a pool function that needs something from this thread's
// event loop can finish and does not hang until the limit.
void waitPool()
{
    QElapsedTimer clock;
    clock.start();
    while (rt::poolFunctionsUnfinished() > 0) {
        if (clock.elapsed() > 30000) {
            ADD_FAILURE() << "pool functions still running after 30 s";
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    // One more pass takes care of what the last function posted just before it ended.
    processEvents();
}

namespace {

// The widest line decides, since a text with line breaks is drawn as several lines. An empty text
// is 0 wide.
int textWidth(const QWidget *w, const QString &text)
{
    QFontMetrics metrics(w->font());
    int widest = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// Where a control draws its texts, in canvas coordinates, and the texts it may show there.
struct TextPlace {
    QRect area;
    bool centred = false;
    QStringList texts;
};

// Gives no place for a control that shows no text of its own kind here, such as an editable combo
// box, whose text can be scrolled. Such controls are left out of the text check.
std::optional<TextPlace> textPlaceOf(const rt::Control &c)
{
    QWidget *w = c.widget;
    if (!w) return std::nullopt;
    // The style answers in the widget's own coordinates; adding this origin makes places of
    // different controls comparable.
    QPoint origin = w->geometry().topLeft();
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        bool picture = c.style == CTRL_PICTURE_BUTTON || c.style == CTRL_PICTURE_TOGGLE_BUTTON;
        // A button that really shows its picture has no text to cut off. Only when the picture is
        // missing does the label take its place.
        if (picture && !c.image.isNull()) return std::nullopt;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QWidget *drawer = rt::drawnAs(c);
        QRect area = drawer->style()->subElementRect(QStyle::SE_PushButtonContents, &option, drawer);
        // Both labels of a toggle button are checked, although only one shows at a time, so a text
        // that is cut only in the other state is found too.
        QStringList texts{c.label};
        if (c.onLabel) texts << *c.onLabel;
        // Without its picture, a picture button breaks a long text into lines.
        if (picture)
            for (QString &text : texts) text = rt::wrappedButtonText(text, button->fontMetrics(), rt::buttonTextRoom(c));
        return TextPlace{area.translated(origin), true, texts};
    }
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w)) {
        auto *box = static_cast<QAbstractButton *>(w);
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        option.state |= box->isChecked() ? QStyle::State_On : QStyle::State_Off;  // a skin may size them apart
        auto element = qobject_cast<QCheckBox *>(w) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        QRect area = box->style()->subElementRect(element, &option, box);
        return TextPlace{area.translated(origin), false, {box->text()}};
    }
    if (auto *ring = qobject_cast<QComboBox *>(w); ring && !ring->isEditable()) {
        QStyleOptionComboBox option;
        option.initFrom(ring);
        QRect area = ring->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, ring);
        QStringList texts;
        // All entries are measured, not just the current one, because each of them may come to
        // stand in the field.
        for (int i = 0; i < ring->count(); ++i) texts << ring->itemText(i);
        return TextPlace{area.translated(origin), false, texts};
    }
    if (auto *label = qobject_cast<QLabel *>(w); label && c.style == CTRL_TEXT_MSG)
        return TextPlace{label->contentsRect().translated(origin), false, {label->text()}};
    return std::nullopt;
}

// The visible control, other than the text's own, drawn over the place; 0 when none. Frames and
// pictures lie behind controls and do not count.
int coveringControl(const rt::Panel &p, int owner, const QRect &place)
{
    for (const auto &[id, other] : p.controls) {
        // isHidden is true only for a control hidden itself, so the check also works on a panel
        // that is not displayed; isVisible would then leave out everything.
        if (id == owner || !other || other->dead || !other->widget || other->widget->isHidden()) continue;
        if (other->style == CTRL_TIMER || other->style == CTRL_DECORATION || other->style == CTRL_PICTURE) continue;
        if (other->widget->geometry().intersects(place)) return id;
    }
    return 0;
}

// The frame whose line runs through the place; 0 when none. A caption laid on a frame's line
// shows the line through its characters, since texts draw no ground of their own.
int crossingFrame(const rt::Panel &p, const QRect &place)
{
    for (const auto &[id, other] : p.controls) {
        if (!other || other->dead || !other->widget || other->widget->isHidden() || other->style != CTRL_DECORATION)
            continue;
        QRect frame = other->widget->geometry();
        // Four strips one pixel wide stand for the frame, so a text lying wholly inside it crosses
        // nothing.
        const QRect lines[] = {QRect(frame.left(), frame.top(), frame.width(), 1),
                               QRect(frame.left(), frame.bottom(), frame.width(), 1),
                               QRect(frame.left(), frame.top(), 1, frame.height()),
                               QRect(frame.right(), frame.top(), 1, frame.height())};
        for (const QRect &line : lines)
            if (line.intersects(place)) return id;
    }
    return 0;
}

// A text of the control placed in `area` (centred or from its left), checked against the area,
// the panel edge and the other controls.
void checkText(const rt::Panel &p, const rt::Control &c, const QWidget *font, const QString &text, const QRect &area,
               bool centred, std::vector<CutText> &cut)
{
    if (text.isEmpty()) return;
    int panelWidth = p.canvas->width();
    int needed = textWidth(font, text);
    // For an area from x 10 with width 100 the centre is 59. A text 40 wide starts at 59 + 1 - 20
    // = 40, which leaves 30 pixels on each side.
    int left = centred ? area.center().x() + 1 - needed / 2 : area.left();
    // The first fault found is the only one reported for a text; a text too wide for its control
    // is not also tested against the edge and its neighbours.
    if (needed > area.width()) {
        cut.push_back({c.id, rt::fromQ(text), needed, area.width(), "control"});
        return;
    }
    if (left < 0 || left + needed > panelWidth) {
        // The room is what is left up to the edge: on a panel 200 wide, a text 50 wide starting at
        // 180 has 20.
        cut.push_back({c.id, rt::fromQ(text), needed, panelWidth - std::max(left, 0), "panel edge"});
        return;
    }
    // A hidden control may be shown later, so its widths are checked above, but what covers it now
    // says nothing.
    if (c.widget->isHidden()) return;
    QRect drawn(left, area.top(), needed, area.height());
    if (int other = coveringControl(p, c.id, drawn))
        cut.push_back({c.id, rt::fromQ(text), needed, 0, "covered by " + std::to_string(other)});
    else if (int frame = crossingFrame(p, drawn))
        cut.push_back({c.id, rt::fromQ(text), needed, 0, "crossed by the line of " + std::to_string(frame)});
}

// A control that takes input reaching past the panel's visible width (under its scroll bar).
void checkReach(const rt::Panel &p, const rt::Control &c, std::vector<CutText> &cut)
{
    if (c.widget->isHidden()) return;
    for (int passive : {CTRL_TIMER, CTRL_DECORATION, CTRL_PICTURE, CTRL_TEXT_MSG})
        if (c.style == passive) return;
    QRect place = c.widget->geometry();
    int panelWidth = p.canvas->width();
    // right() is the last pixel inside. On a panel 200 wide, a control at 150 with width 50 ends
    // at 199 and fits; with width 51 it ends at 200 and is reported with room for 50.
    if (place.right() < panelWidth) return;
    // A control without a label, such as a picture button, is named by its image file so that the
    // report can be understood.
    QString name = c.label.isEmpty() ? QString::fromStdString(c.imageFile) : c.label;
    cut.push_back({c.id, rt::fromQ(name), place.width(), panelWidth - place.left(), "panel edge"});
}

}  // namespace

// Measured in the control's present font. -1 marks a missing control, as 0 is a real width for an
// empty text.
int textWidthIn(int panel, int control, const std::string &text)
{
    auto c = rt::findCtrl(panel, control);
    return c && c->widget ? textWidth(c->widget, rt::toQ(text)) : -1;
}

QString wrappedButtonText(const QString &text, const QFontMetrics &metrics, int room)
{
    return rt::wrappedButtonText(text, metrics, room);
}

std::vector<CutText> cutTexts(int panel)
{
    auto p = rt::findPanel(panel);
    if (!p) return {};
    // Layout and settling come before any measuring; otherwise positions and sizes from before the
    // last changes would be compared.
    rt::relayoutPanel(*p);
    rt::settlePanel(*p);
    std::vector<CutText> cut;
    for (auto &[id, c] : p->controls) {
        if (!c || c->dead || !c->widget) continue;
        if (auto place = textPlaceOf(*c))
            for (const QString &text : place->texts) checkText(*p, *c, c->widget, text, place->area, place->centred, cut);
        // A caption is a widget of its own beside the control, with its own font and place, so it
        // is checked separately and from its left edge.
        if (c->caption && !c->caption->text().isEmpty())
            checkText(*p, *c, c->caption, c->caption->text(), c->caption->geometry(), false, cut);
        checkReach(*p, *c, cut);
    }
    return cut;
}

// Has the widget draw itself into a picture, so it works without the window being on screen. It
// cannot show what the screen really displays; shownOnScreen does that.
QImage grabControl(int panel, int control)
{
    if (control == 0) {
        auto p = rt::findPanel(panel);
        if (!p) return {};
        rt::settlePanel(*p);
        return p->window->grab().toImage();
    }
    auto c = rt::findCtrl(panel, control);
    if (!c || !c->widget) return {};
    if (auto p = rt::findPanel(panel)) rt::settlePanel(*p);
    return c->widget->grab().toImage();
}

namespace {

// The window's pixels of the control as the screen shows them when the loop waits for the next
// input; a reason instead when there are none.
QImage readFromScreen(int panel, int control, std::string *why)
{
    auto c = rt::findCtrl(panel, control);
    // The comma stores the reason and then returns an empty picture, so a null result comes with
    // its explanation.
    if (!c || !c->widget) return *why = "no control " + std::to_string(control), QImage();
    // Waiting and handling events below can run program code that removes the control.
    QPointer<QWidget> w = c->widget.data();
    if (!w->isVisible()) return *why = "control " + std::to_string(control) + " is not shown", QImage();
    QWidget *top = w->window();
    // An X server maps a new window in its own time.
    if (!QTest::qWaitForWindowExposed(top)) return *why = "the window never came on screen", QImage();
    QEventLoop loop;
    // Runs until a pass finds nothing more to do, so pending repaints are done. The limit of 1000
    // passes stops a program that keeps posting events from holding the test forever.
    for (int turns = 0; turns < 1000 && loop.processEvents(QEventLoop::AllEvents); ++turns) {
    }
    if (!w || !rt::findCtrl(panel, control)) return *why = "control " + std::to_string(control) + " went", QImage();
    // Read again, because the control may have been placed in another window while events were
    // handled.
    top = w->window();
    const QPoint at = w->mapTo(top, QPoint());
    return top->screen()->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height())
        .toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

QImage shownOnScreen(int panel, int control)
{
    std::string why;
    return readFromScreen(panel, control, &why);
}

::testing::AssertionResult showsAsDrawn(int panel, int control)
{
    std::string why;
    const QImage shown = readFromScreen(panel, control, &why);
    if (shown.isNull()) return ::testing::AssertionFailure() << why;
    QWidget *w = rt::findCtrl(panel, control)->widget;
    const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The loop below uses the same coordinates in both pictures, so the sizes must agree before it
    // starts.
    if (shown.size() != drawn.size())
        return ::testing::AssertionFailure() << "control " << control << ": the window shows " << shown.width() << "x"
                                             << shown.height() << " of its " << drawn.width() << "x" << drawn.height();
    long differ = 0;
    QPoint first;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb d = drawn.pixel(x, y);
            // Only pixels the control draws fully opaque are compared, because through the others
            // the ground behind shows on screen. The alpha byte is masked off, and the counter's
            // step from 0 catches the first difference in reading order.
            if (qAlpha(d) == 255 && (d & 0xFFFFFFu) != (shown.pixel(x, y) & 0xFFFFFFu) && differ++ == 0) first = {x, y};
        }
    if (differ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "control " << control << ": " << differ
                                         << " pixels on screen differ from its drawing, the first at (" << first.x()
                                         << ", " << first.y() << ")";
}

::testing::AssertionResult showsWholeScaled(const QImage &shownImage, const QImage &wholeImage)
{
    const QImage shown = shownImage.convertToFormat(QImage::Format_RGB32);
    const QImage whole = wholeImage.convertToFormat(QImage::Format_RGB32);
    if (shown.isNull() || whole.isNull()) return ::testing::AssertionFailure() << "no picture";
    QSize size = whole.size();
    // A picture is only ever made smaller: 400x200 in a space of 100x100 becomes 100x50 and sits
    // at (0, 25), while one that fits keeps its size and is centred.
    if (size.width() > shown.width() || size.height() > shown.height()) size.scale(shown.size(), Qt::KeepAspectRatio);
    const QImage expected = whole.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint at((shown.width() - size.width()) / 2, (shown.height() - size.height()) / 2);
    // Mean difference of the colours (0 to 765 a pixel) over the whole and over each side quarter.
    const int quarter = std::max(1, size.width() / 4);
    // The side quarters are there for pictures that are cut off or shifted. If just the right
    // quarter is off by 40 a pixel, the mean over the whole is 10 and would pass, but the right
    // quarter's own 40 does not.
    double all = 0, left = 0, right = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = expected.pixel(x, y), b = shown.pixel(at.x() + x, at.y() + y);
            const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            all += d;
            if (x < quarter) left += d;
            if (x >= size.width() - quarter) right += d;
        }
    all /= double(size.width()) * size.height();
    left /= double(quarter) * size.height();
    right /= double(quarter) * size.height();
    constexpr double bound = 12.0;  // what smoothing alone leaves
    if (all < bound && left < bound && right < bound) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the picture is not the whole one made " << size.width() << "x"
                                         << size.height() << ": colours differ by " << all << " a pixel, " << left
                                         << " in the left quarter, " << right << " in the right one";
}

bool grabPanel(int panel, const std::string &pngPath)
{
    auto p = rt::findPanel(panel);
    if (!p) return false;
    rt::relayoutPanel(*p);
    rt::settlePanel(*p);
    // Written beside and renamed into place: a run of the same test beside this one never reads
    // half a picture.
    QSaveFile file(QString::fromStdString(pngPath));
    // The steps depend on each other: if drawing or encoding fails, commit is not reached, and a
    // picture already at that path stays as it was.
    return file.open(QIODevice::WriteOnly) && p->window->grab().save(&file, "PNG") && file.commit();
}

::testing::AssertionResult pictureShows(const std::string &pngPath, int panel, int control)
{
    // The picture comes from the file, but the control's place is taken from the live panel, so
    // the panel must still be laid out as it was when the picture was made.
    const QImage shot(QString::fromStdString(pngPath));
    if (shot.isNull()) return ::testing::AssertionFailure() << pngPath << " holds no picture";
    auto p = rt::findPanel(panel);
    auto c = rt::findCtrl(panel, control);
    if (!p || !c || !c->widget) return ::testing::AssertionFailure() << "no control " << control;
    if (shot.size() != p->window->size())
        return ::testing::AssertionFailure() << "picture " << shot.width() << "x" << shot.height() << ", window "
                                             << p->window->width() << "x" << p->window->height();
    // Asks whether the control would show if the window did, so the window itself need not be on
    // screen.
    if (!c->widget->isVisibleTo(p->window)) return ::testing::AssertionFailure() << "control " << control << " hidden";
    // The ground is the colour most of the picture has.
    std::map<QRgb, long> counts;
    // Every second pixel in both directions, a quarter of them all, is enough to find the most
    // common colour.
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) ++counts[shot.pixel(x, y)];
    QRgb ground = 0;
    long most = -1;
    // If two colours are equally common, the one with the smaller value wins, as the map is in
    // ascending order.
    for (auto [colour, n] : counts)
        if (n > most) most = n, ground = colour;
    const QRect place = QRect(c->widget->mapTo(p->window, QPoint(0, 0)), c->widget->size()).intersected(shot.rect());
    if (place.isEmpty()) return ::testing::AssertionFailure() << "control " << control << " lies outside the picture";
    long drawn = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) {
            const QRgb v = shot.pixel(x, y);
            // The three channel differences are added up. On a ground of (240, 240, 240), a pixel
            // of (220, 220, 220) differs by 60 and does not count, while (219, 220, 220) differs
            // by 61 and does.
            if (std::abs(qRed(v) - qRed(ground)) + std::abs(qGreen(v) - qGreen(ground)) +
                    std::abs(qBlue(v) - qBlue(ground)) > 60)
                ++drawn;
        }
    // Asks for at least 20 such pixels, so a few stray ones do not pass as a drawn control. A
    // control painted wholly in the ground colour fails here even if it is in place.
    if (drawn < 20) return ::testing::AssertionFailure() << "control " << control << " shows nothing in the picture";
    return ::testing::AssertionSuccess();
}

}  // namespace rt_test

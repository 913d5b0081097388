// Which window the keyboard is in. Qt follows the window system's word on focus, and that word
// can come late: a window manager that gives the keyboard to a window as it is mapped tells a
// window already hidden again (the busy window of a block placement, shown and hidden in one
// turn) that it has it, after the keyboard went back to the window the user works in. Qt then
// sends every key to the hidden window, and the window system sends no word again while the
// keyboard stays where it is: the keys vanished until a menu was opened.
#include "core.h"
#include "rt_internal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <utility>

namespace rt {
namespace {

// Top-level windows of the program that had the keyboard, last first.
std::deque<QPointer<QWindow>> &focusHistory()
{
    static std::deque<QPointer<QWindow>> history;
    return history;
}

void remember(QWindow *w)
{
    auto &history = focusHistory();
    std::erase_if(history, [w](const QPointer<QWindow> &p) { return !p || p == w; });
    if (w) history.push_front(w);
    while (history.size() > 32) history.pop_back();
}

// On X, the window system's own word: whether it could be asked, and the program's shown
// top-level window that has the keyboard (nullptr for another program's or none).
std::pair<bool, QWindow *> xFocusWindow()
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return {false, nullptr};
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    if (!reply) return {false, nullptr};
    for (QWindow *w : QGuiApplication::topLevelWindows())
        if (w->isVisible() && w->handle() && w->winId() == reply->focus) return {true, w};
    return {true, nullptr};
}

// Qt's focus on a hidden window is stale: the window with the keyboard is made Qt's active one
// again once the turn is done (the window manager's word on it is what Qt waits for).
void mendStaleFocus()
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (!focus || focus->isVisible()) return;
    if (QWidget *real = windowWithKeyboard()) real->activateWindow();
}

}  // namespace

void watchKeyboardWindow()
{
    static bool watching = false;
    if (watching || !qApp) return;
    watching = true;
    remember(QGuiApplication::focusWindow());
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow *w) {
        remember(w);
        if (w && !w->isVisible()) QTimer::singleShot(0, qApp, mendStaleFocus);
    });
}

QWidget *windowWithKeyboard()
{
    auto [asked, w] = xFocusWindow();
    if (!asked)
        for (const auto &p : focusHistory())
            if (p && p->isVisible()) {
                w = p;
                break;
            }
    if (!w) return nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowHandle() == w) return top;
    return nullptr;
}

}  // namespace rt

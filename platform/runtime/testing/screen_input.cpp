// The user's keys and clicks as the window system delivers them. On X they go through the X server
// (XTest), so a key reaches the window the window manager gave the keyboard, not the one a test
// names; elsewhere through Qt's window system input to the window Qt has focused.
#include "runtime_testing.h"

#include "../src/core.h"
#include "../src/rt_internal.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QTest>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>

namespace rt_test {
namespace {

// A connection of its own to the X server the program shows on; nullptr off X.
Display *xDisplay()
{
    static Display *display = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        start();
        if (QGuiApplication::platformName() == QLatin1String("xcb")) display = XOpenDisplay(nullptr);
    }
    return display;
}

KeySym keySymOf(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return XK_0 + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return XK_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return: return XK_Return;
    case Qt::Key_Escape: return XK_Escape;
    case Qt::Key_Tab: return XK_Tab;
    case Qt::Key_Space: return XK_space;
    default: return NoSymbol;
    }
}

QWidget *widgetOf(int panel, int control)
{
    auto p = rt::findPanel(panel);
    if (!p) return nullptr;
    if (!control) return p->canvas;
    auto c = rt::findCtrl(panel, control);
    return c ? c->widget.data() : nullptr;
}

// Whether a window manager has taken the window on and shows it (its WM_STATE is NormalState).
bool managed(Display *d, Window window)
{
    const Atom state = XInternAtom(d, "WM_STATE", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, window, state, 0, 2, False, state, &type, &format, &items, &left, &data) != Success)
        return false;
    const bool normal = data && format == 32 && items >= 1 && reinterpret_cast<long *>(data)[0] == 1;
    if (data) XFree(data);
    return normal;
}

bool windowManagerRuns(Display *d)
{
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format, &items, &left,
                           &data) != Success)
        return false;
    const bool runs = data && items == 1;
    if (data) XFree(data);
    return runs;
}

// A window shown a moment ago is taken on, framed and placed by the window manager a little
// later: only then does its place on the screen hold and a click reach it.
bool settledOnScreen(QWidget *window)
{
    if (!QTest::qWaitForWindowExposed(window)) return false;
    if (Display *d = xDisplay(); d && windowManagerRuns(d)) {
        const Window id = window->windowHandle()->winId();
        if (!QTest::qWaitFor([&] { return managed(d, id); }, 5000)) return false;
        QTest::qWait(50);  // its place, told after the window manager took it on
    }
    return true;
}

bool pointerTo(Display *d, QWidget *w)
{
    if (!settledOnScreen(w->window())) return false;
    const QPoint at = w->mapToGlobal(w->rect().center());
    return XTestFakeMotionEvent(d, -1, at.x(), at.y(), CurrentTime) != 0;
}

}  // namespace

bool onX() { return xDisplay() != nullptr; }

bool pressKeysOnScreen(const std::string &keys)
{
    const QKeySequence sequence(QString::fromStdString(keys));
    if (sequence.isEmpty()) return false;
    const int key = sequence[0].key();
    const Qt::KeyboardModifiers modifiers = sequence[0].keyboardModifiers();
    if (Display *d = xDisplay()) {
        const KeySym sym = keySymOf(key);
        if (sym == NoSymbol) return false;
        std::vector<KeyCode> held;
        if (modifiers & Qt::ControlModifier) held.push_back(XKeysymToKeycode(d, XK_Control_L));
        if (modifiers & Qt::ShiftModifier) held.push_back(XKeysymToKeycode(d, XK_Shift_L));
        if (modifiers & Qt::AltModifier) held.push_back(XKeysymToKeycode(d, XK_Alt_L));
        const KeyCode code = XKeysymToKeycode(d, sym);
        if (!code) return false;
        for (KeyCode m : held) XTestFakeKeyEvent(d, m, True, CurrentTime);
        XTestFakeKeyEvent(d, code, True, CurrentTime);
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        for (auto m = held.rbegin(); m != held.rend(); ++m) XTestFakeKeyEvent(d, *m, False, CurrentTime);
        XSync(d, False);
        return true;
    }
    QWindow *focus = QGuiApplication::focusWindow();
    if (!focus) return false;
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
    return true;
}

bool clickOnScreen(int panel, int control)
{
    QWidget *w = widgetOf(panel, control);
    if (!w || !w->isVisible()) return false;
    if (Display *d = xDisplay()) {
        if (!pointerTo(d, w)) return false;
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        return true;
    }
    // A click makes its window the active one, as a window manager does.
    w->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(w->window())) return false;
    QWindow *window = w->window()->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
    return true;
}

bool clickTitleOnScreen(int panel)
{
    auto p = rt::findPanel(panel);
    if (!p || !p->window->isVisible()) return false;
    QWidget *w = p->window;
    if (Display *d = xDisplay()) {
        auto title = [w] { return w->geometry().top() - w->frameGeometry().top(); };
        if (!settledOnScreen(w) || title() <= 0) return false;  // no frame
        const QRect frame = w->frameGeometry();
        XTestFakeMotionEvent(d, -1, frame.left() + frame.width() / 2, frame.top() + title() / 2, CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XSync(d, False);
        return true;
    }
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

bool moveMouseOnScreen(int panel, int control)
{
    QWidget *w = widgetOf(panel, control);
    if (!w || !w->isVisible()) return false;
    if (Display *d = xDisplay()) {
        // From outside the control, so that the window system reports a move over it.
        const QPoint beside = w->mapToGlobal(QPoint(-3, -3));
        XTestFakeMotionEvent(d, -1, beside.x(), beside.y(), CurrentTime);
        XSync(d, False);
        QTest::qWait(50);
        const bool moved = pointerTo(d, w);
        XSync(d, False);
        return moved;
    }
    QTest::mouseMove(w->window()->windowHandle(), w->mapTo(w->window(), w->rect().center()));
    return true;
}

bool keyboardIn(int panel)
{
    auto p = rt::findPanel(panel);
    if (!p || !p->window->isVisible()) return false;
    if (Display *d = xDisplay()) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(d, &focus, &revert);
        return p->window->windowHandle() && focus == p->window->windowHandle()->winId();
    }
    return QGuiApplication::focusWindow() == p->window->windowHandle();
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

}  // namespace rt_test

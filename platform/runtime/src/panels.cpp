// Panels: top-level windows with absolutely placed controls, the modal pop-up stack, the gate
// that keeps user input away from dimmed, hidden or blocked targets, and event dispatch.
#include "core.h"
#include "rt_internal.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace rt {

Panel *enclosingPanel(const Panel &panel);

class PanelWindow : public QWidget {
public:
    explicit PanelWindow(int handle) : handle(handle) {}
    int handle;

protected:
    // The close box only tells the program; the panel closes when the program says so.
    void closeEvent(QCloseEvent *event) override
    {
        event->ignore();
        if (auto p = findPanel(handle); p && acceptsInput(*p, nullptr)) dispatchPanel(*p, EVENT_CLOSE);
    }
    void resizeEvent(QResizeEvent *) override
    {
        if (auto p = findPanel(handle)) relayoutPanel(*p);
    }
    // The wheel over the panel (a wheel no control took) moves its scroll bar, as it moves a
    // list's or a text box's.
    void wheelEvent(QWheelEvent *e) override
    {
        auto p = findPanel(handle);
        if (p && p->vscroll && p->vscroll->isVisible()) QCoreApplication::sendEvent(p->vscroll, e);
        else e->ignore();
    }
    // Painted as laid out.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::UpdateRequest)
            if (auto p = findPanel(handle)) settlePanel(*p);
        return QWidget::event(e);
    }
};

namespace {

std::map<int, std::shared_ptr<Panel>> g_panels;
int g_nextHandle = 101;  // never reused, and apart from resource ids
std::vector<int> g_popups;
int g_programmatic = 0;

// Whether the window's own menus (its panel's and the panels it lies in) have an item with the key,
// enabled or not.
bool ownMenusHaveKey(const Panel &panel, const QKeySequence &keys)
{
    for (const Panel *p = &panel; p; p = enclosingPanel(*p))
        if (!menuItemsWithShortcut(p->menuBar, keys).empty()) return true;
    return false;
}

// A window without a menu of the key (the palette, a tool window) passes it to the menus of a main
// window of the program: a shown window of its own with a menu bar that takes input, so not while
// a pop-up is up. The menu bar and its item, {0, 0} for none.
std::pair<int, int> mainMenuItemForKey(const Panel &panel, const QKeySequence &keys)
{
    if (ownMenusHaveKey(panel, keys)) return {0, 0};
    for (const auto &[handle, main] : g_panels) {
        if (!main->menuBar || enclosingPanel(*main) || !acceptsInput(*main, nullptr)) continue;
        for (int item : menuItemsWithShortcut(main->menuBar, keys))
            if (QAction *action = menuAction(main->menuBar, item); action && action->isEnabled()) return {main->menuBar, item};
    }
    return {0, 0};
}

// A text field claims keys of its own bindings (Ctrl+E: end of line, Ctrl+K: delete to the end)
// before any shortcut sees them, so a menu item could not be chosen by its key while typing. A
// key of an enabled item of the window's menus goes to the menu; the keys that copy, paste, undo
// or select the field's text stay the field's.
// So does a key of a main window's item that this window has none of.
bool menuKeyBeatsField(const Panel &panel, const QKeyEvent &key)
{
    static constexpr QKeySequence::StandardKey fieldKeys[] = {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                                              QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll};
    for (QKeySequence::StandardKey k : fieldKeys)
        if (key.matches(k)) return false;
    const QKeySequence keys(key.keyCombination());
    for (const Panel *p = &panel; p; p = enclosingPanel(*p))
        for (int item : menuItemsWithShortcut(p->menuBar, keys))
            if (QAction *action = menuAction(p->menuBar, item); action && action->isEnabled()) return true;
    return mainMenuItemForKey(panel, keys).first != 0;
}

// A key pressed in a window without a menu of it, that the widget with the focus does not claim
// (a field keeps its copy and paste keys), chooses the main window's menu item. Qt's shortcuts
// only take keys from their own window, and the palette or a tool window has the keyboard after
// every block placement.
bool keyChoseMainMenuItem(const Panel &panel, QWidget *w, const QKeyEvent &key)
{
    if (!(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) return false;  // typing
    const auto [bar, item] = mainMenuItemForKey(panel, QKeySequence(key.keyCombination()));
    if (!bar) return false;
    QKeyEvent claim(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
    claim.ignore();
    QCoreApplication::sendEvent(w, &claim);
    if (claim.isAccepted()) return false;
    dispatchMenuItem(bar, item);
    return true;
}

// A key that Qt sent to a hidden window, given to the window that has the keyboard as Qt would
// have: the focused widget may claim it, else a menu item of the window or of a main window is
// chosen, else the widget takes it.
void redirectKey(QWidget *window, const QKeyEvent &key)
{
    QWidget *w = window->focusWidget() ? window->focusWidget() : window;
    Panel *panel = panelOfWidget(w);
    const QKeySequence keys(key.keyCombination());
    if (panel && (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        QKeyEvent claim(QEvent::ShortcutOverride, key.key(), key.modifiers(), key.text());
        claim.ignore();
        QCoreApplication::sendEvent(w, &claim);
        if (!claim.isAccepted()) {
            for (const Panel *p = panel; p; p = enclosingPanel(*p))
                for (int item : menuItemsWithShortcut(p->menuBar, keys))
                    if (QAction *action = menuAction(p->menuBar, item); action && action->isEnabled()) {
                        dispatchMenuItem(p->menuBar, item);
                        return;
                    }
        }
    }
    QKeyEvent press(QEvent::KeyPress, key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), key.count());
    QCoreApplication::sendEvent(w, &press);
}

QPoint canvasPoint(const Panel &panel, const QWidget *w, const QMouseEvent *m)
{
    return panel.canvas->mapFrom(panel.window, w->mapTo(panel.window, m->position().toPoint()));
}

// One gate for every input event of every panel: refused input never reaches a widget, so it
// neither changes a value nor fires an event.
class InputGate : public QObject {
public:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *w = qobject_cast<QWidget *>(object);
        if (!w) return false;
        // Qt's focus left on a hidden panel: the key goes where the keyboard is.
        if (event->type() == QEvent::KeyPress && !w->window()->isVisible() && panelOfWidget(w)) {
            if (QWidget *real = windowWithKeyboard(); real && real != w->window()) {
                redirectKey(real, *static_cast<QKeyEvent *>(event));
                return true;
            }
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Left unaccepted, the key reaches the shortcut.
            Panel *panel = panelOfWidget(w);
            if (!panel || !menuKeyBeatsField(*panel, *static_cast<QKeyEvent *>(event))) return false;
            event->ignore();
            return true;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            break;
        default:
            return false;
        }
        Panel *panel = panelOfWidget(w);
        if (!panel) return false;
        // Input meets the panel as the program left it.
        settlePanel(*panel);
        Control *control = controlOfWidget(w, panel);
        bool focusEvent = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
        if (!focusEvent && !acceptsInput(*panel, control)) {
            // A button pressed before a pop-up came up (a double click that opened a dialog) is
            // let go all the same, without a click; it stayed drawn pressed.
            if (auto *button = qobject_cast<QAbstractButton *>(w); button && event->type() == QEvent::MouseButtonRelease)
                button->setDown(false);
            return true;
        }
        auto keepPanel = findPanel(panel->handle);
        std::shared_ptr<Control> keepControl = control ? findCtrl(panel->handle, control->id) : nullptr;
        // A mouse event the first widget leaves is offered to its parents too: it counts once,
        // where it landed, and only on the canvas (not on the menu bar or the scroll bar).
        if (auto *m = dynamic_cast<QMouseEvent *>(event)) {
            bool onCanvas = w == panel->canvas || panel->canvas->isAncestorOf(w);
            if (!onCanvas || w->childAt(m->position().toPoint())) return false;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *m = static_cast<QMouseEvent *>(event);
            int event = m->button() == Qt::RightButton ? EVENT_RIGHT_CLICK : m->button() == Qt::LeftButton ? EVENT_LEFT_CLICK : 0;
            if (!event) break;
            QPoint at = canvasPoint(*panel, w, m);
            if (control) dispatchCtrl(*panel, *control, event, at.y(), at.x());
            else dispatchPanel(*panel, event, at.y(), at.x());
            break;
        }
        case QEvent::MouseButtonDblClick: {
            auto *m = static_cast<QMouseEvent *>(event);
            if (m->button() != Qt::LeftButton) break;
            QPoint at = canvasPoint(*panel, w, m);
            if (control) dispatchCtrl(*panel, *control, EVENT_LEFT_DOUBLE_CLICK, at.y(), at.x());
            else dispatchPanel(*panel, EVENT_LEFT_DOUBLE_CLICK, at.y(), at.x());
            break;
        }
        case QEvent::KeyPress:
            if (keyChoseMainMenuItem(*panel, w, *static_cast<QKeyEvent *>(event))) return true;
            break;
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(event);
            QPoint at = canvasPoint(*panel, w, m);
            if (control) dispatchCtrl(*panel, *control, EVENT_MOUSE_MOVE, at.y(), at.x());
            if (!panel->dead) dispatchPanel(*panel, EVENT_MOUSE_MOVE, at.y(), at.x());
            break;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            auto reason = static_cast<QFocusEvent *>(event)->reason();
            bool byUser = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
            if (!control || !byUser || inProgrammaticChange()) break;
            if (event->type() == QEvent::FocusIn) {
                dispatchCtrl(*panel, *control, EVENT_GOT_FOCUS);
            } else {
                // A string or text box the user typed in commits when left.
                if (control->userEdited && (control->style == CTRL_STRING || control->style == CTRL_TEXT_BOX)) {
                    control->userEdited = false;
                    dispatchCtrl(*panel, *control, EVENT_COMMIT);
                }
                if (!control->dead) dispatchCtrl(*panel, *control, EVENT_LOST_FOCUS);
            }
            break;
        }
        default:
            break;
        }
        // A callback may have discarded the target: the event goes no further.
        if (keepPanel->dead || (keepControl && keepControl->dead)) return true;
        // Nor does a press whose callback brought up a pop-up or dimmed the target: its release
        // is refused, and a button pressed by it stayed held down (a block double-clicked open).
        const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        if (press && !acceptsInput(*keepPanel, keepControl.get())) return true;
        return false;
    }
};

InputGate *gate()
{
    static InputGate *g = nullptr;
    if (!g) {
        ensureApplication();
        g = new InputGate;
        qApp->installEventFilter(g);
        watchKeyboardWindow();
    }
    return g;
}

}  // namespace

Programmatic::Programmatic() { ++g_programmatic; }
Programmatic::~Programmatic() { --g_programmatic; }
bool inProgrammaticChange() { return g_programmatic > 0; }

std::vector<int> &popupStack() { return g_popups; }

std::shared_ptr<Panel> findPanel(int handle)
{
    auto it = g_panels.find(handle);
    if (it == g_panels.end() || it->second->dead) return nullptr;
    return it->second;
}

std::shared_ptr<Control> findCtrl(int panel, int control)
{
    auto p = findPanel(panel);
    if (!p) return nullptr;
    auto it = p->controls.find(control);
    if (it == p->controls.end() || it->second->dead) return nullptr;
    return it->second;
}

std::vector<int> livePanels()
{
    std::vector<int> handles;
    for (auto &[h, p] : g_panels)
        if (!p->dead) handles.push_back(h);
    return handles;
}

namespace {

// A modal pop-up that comes or goes is told to every widget of every window it blocks, one event
// each, which a button without child widgets has no use for: with a column of 100,000 buttons each
// pop-up cost a tenth of a second. The canvas passes the news on to its other controls only, as
// Qt's own forwarding would.
class ModalNewsFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::WindowBlocked && event->type() != QEvent::WindowUnblocked) return false;
        auto *canvas = qobject_cast<QWidget *>(object);
        if (!canvas) return false;
        QWidget *modal = QApplication::activeModalWidget();
        const QObjectList children = canvas->children();
        for (QObject *child : children) {
            auto *w = qobject_cast<QWidget *>(child);
            if (!w || w == modal || w->isWindow()) continue;
            if (qobject_cast<QAbstractButton *>(w) && !w->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
                continue;
            QCoreApplication::sendEvent(w, event);
        }
        return true;
    }
};

}  // namespace

int newPanelHandle(std::shared_ptr<Panel> panel)
{
    gate();
    int handle = g_nextHandle++;
    panel->handle = handle;
    auto *window = new PanelWindow(handle);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setMouseTracking(true);
    panel->window = window;
    auto *canvas = new QWidget(window);
    canvas->setMouseTracking(true);
    canvas->installEventFilter(new ModalNewsFilter(canvas));
    // A push button asks its parent to lay out again when it is first polished. Without a layout
    // each ask is a posted event, which Qt merges by searching the whole posted-event queue: a
    // column of thousands of new buttons cost the square of their count. An empty layout takes
    // them all as one; it places nothing (the controls keep their own geometry).
    auto *noLayout = new QVBoxLayout(canvas);
    noLayout->setSizeConstraint(QLayout::SetNoConstraint);
    noLayout->setContentsMargins(0, 0, 0, 0);
    panel->canvas = canvas;
    auto *bar = new QScrollBar(Qt::Vertical, window);
    bar->hide();
    panel->vscroll = bar;
    QObject::connect(bar, &QScrollBar::valueChanged, window, [handle](int) {
        if (auto p = findPanel(handle)) relayoutPanel(*p);
    });
    QObject::connect(bar, &QScrollBar::actionTriggered, window, [handle](int) {
        if (auto p = findPanel(handle); p && !inProgrammaticChange())
            QTimer::singleShot(0, p->window, [handle] {
                if (auto q = findPanel(handle)) dispatchPanel(*q, EVENT_VSCROLL, q->vscroll->value());
            });
    });
    g_panels[handle] = std::move(panel);
    return handle;
}

Panel *panelOfWidget(const QWidget *w)
{
    for (const QWidget *x = w; x; x = x->parentWidget())
        if (auto *pw = dynamic_cast<const PanelWindow *>(x)) {
            auto it = g_panels.find(pw->handle);
            return it == g_panels.end() || it->second->dead ? nullptr : it->second.get();
        }
    return nullptr;
}

Control *controlOfWidget(const QWidget *w, Panel *panel)
{
    for (const QWidget *x = w; x && x != panel->canvas; x = x->parentWidget())
        for (auto &[id, c] : panel->controls)
            if (!c->dead && c->widget == x) return c.get();
    return nullptr;
}

Panel *enclosingPanel(const Panel &panel)
{
    return panel.window && panel.window->parentWidget() ? panelOfWidget(panel.window->parentWidget()) : nullptr;
}

// Whether the panel, or a panel it lies in, is dimmed.
bool dimmedPanel(const Panel &panel)
{
    for (const Panel *p = &panel; p; p = enclosingPanel(*p))
        if (p->dimmed) return true;
    return false;
}

bool acceptsInput(const Panel &panel, const Control *control)
{
    if (panel.dead || !panel.window || !panel.window->isVisible()) return false;
    if (dimmedPanel(panel)) return false;
    if (!g_popups.empty() && g_popups.back() != panel.handle) return false;
    if (control) {
        if (control->dead || !control->widget) return false;
        if (!control->widget->isVisible() || !control->widget->isEnabledTo(panel.canvas)) return false;
    }
    return true;
}

void dispatchCtrl(Panel &panel, Control &control, int event, int data1, int data2)
{
    if (panel.dead || control.dead || !control.callback) return;
    auto keepPanel = findPanel(panel.handle);
    auto keepControl = findCtrl(panel.handle, control.id);
    if (!keepPanel || !keepControl) return;
    control.callback(panel.handle, control.id, event, control.callbackData, data1, data2);
}

void dispatchPanel(Panel &panel, int event, int data1, int data2)
{
    if (panel.dead || !panel.callback) return;
    auto keep = findPanel(panel.handle);
    if (!keep) return;
    panel.callback(panel.handle, event, panel.callbackData, data1, data2);
}

namespace {
void settleLater(Panel &panel)
{
    if (panel.settleQueued || !panel.window) return;
    panel.settleQueued = true;
    QTimer::singleShot(0, panel.window, [handle = panel.handle] {
        if (auto p = findPanel(handle)) {
            p->settleQueued = false;
            settlePanel(*p);
        }
    });
}
}  // namespace

void relayoutLater(Panel &panel)
{
    panel.layoutPending = true;
    settleLater(panel);
}

// Qt repaints every changed child of a shown widget on its own and first sorts each one against
// all its later siblings: a column of thousands of buttons made or moved in one turn cost the
// square of their count. With the canvas's updates off, those repaints are dropped, and one
// repaint of the canvas at the end draws every child in view.
void holdPaint(Panel &panel)
{
    if (panel.paintHeld || !panel.canvas || !panel.canvas->isVisible()) return;
    panel.paintHeld = true;
    panel.canvas->setUpdatesEnabled(false);
    settleLater(panel);
}

namespace {
// Whether Qt may count the widget as opaque: a repaint of its parent then leaves out its place
// as still right (a list's or text box's view fills its ground).
bool mayBeOpaque(const QWidget *w)
{
    return w->autoFillBackground() || w->testAttribute(Qt::WA_OpaquePaintEvent) || w->testAttribute(Qt::WA_PaintOnScreen);
}

// What setUpdatesEnabled(true) does, less its update() of every child: the one update of the
// canvas covers them, but for the opaque ones, whose own repaints were dropped while held.
void enableUpdatesQuietly(QWidget *w)
{
    if (!w->isWindow() && w->parentWidget() && !w->parentWidget()->updatesEnabled()) return;
    if (!w->testAttribute(Qt::WA_UpdatesDisabled)) return;
    w->setAttribute(Qt::WA_UpdatesDisabled, false);
    if (mayBeOpaque(w)) w->update();
    for (QObject *child : w->children())
        if (auto *c = qobject_cast<QWidget *>(child); c && !c->isWindow() && !c->testAttribute(Qt::WA_ForceUpdatesDisabled))
            enableUpdatesQuietly(c);
}

void releasePaint(Panel &panel)
{
    if (!panel.paintHeld) return;
    panel.paintHeld = false;
    applyPendingLooks(panel);
    if (!panel.canvas) return;
    // Every control shown in the turn has its repaint posted: dropped now, while updates are off,
    // rather than repainting each one on its own afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    panel.canvas->setAttribute(Qt::WA_ForceUpdatesDisabled, false);
    enableUpdatesQuietly(panel.canvas);
    panel.canvas->update();
}
}  // namespace

void dimLater(Panel &panel)
{
    panel.lookPending = true;
    settleLater(panel);
}

void settleLayout(Panel &panel)
{
    if (panel.layoutPending) relayoutPanel(panel);
}

void settlePanel(Panel &panel)
{
    // A panel inside another one is greyed by its parent's dimming too.
    for (Panel *p = &panel; p; p = enclosingPanel(*p)) {
        settleLayout(*p);
        if (p->lookPending && p->canvas) {
            p->lookPending = false;
            // Controls dimmed on their own stay dimmed when the panel is undimmed: Qt keeps each
            // widget's own state apart from its parent's. Greying tells every control, and each
            // one's own repaint is sorted against all its siblings before it is drawn: with the
            // paint held, one repaint of the canvas draws them (a column of 20,000 buttons took
            // seconds, of 100,000 minutes).
            if (p->canvas->isEnabled() == p->dimmed) {
                holdPaint(*p);
                p->canvas->setEnabled(!p->dimmed);
            }
        }
        releasePaint(*p);
    }
}

void relayoutPanel(Panel &panel)
{
    panel.layoutPending = false;
    if (!panel.window) return;
    int top = 0;
    if (auto *bar = panel.window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        top = bar->sizeHint().height();
        bar->setGeometry(0, 0, panel.window->width(), top);
    }
    panel.menuTop = top;
    int width = panel.window->width(), height = panel.window->height() - top;
    int content = 0;
    for (QObject *child : panel.canvas->children())
        if (child->isWidgetType() && !static_cast<QWidget *>(child)->isHidden())
            content = std::max(content, static_cast<QWidget *>(child)->geometry().bottom() + 1);
    panel.contentHeight = content;
    bool vertical = panel.scrollBars & VAL_VERT_SCROLL_BAR;
    int barWidth = vertical ? panel.vscroll->sizeHint().width() : 0;
    panel.vscroll->setVisible(vertical);
    {
        QSignalBlocker block(panel.vscroll);
        panel.vscroll->setRange(0, std::max(0, content - height));
        panel.vscroll->setPageStep(std::max(1, height));
        // An arrow click moves about one row of controls, a wheel notch three.
        panel.vscroll->setSingleStep(std::max(20, height / 8));
    }
    panel.vscroll->setGeometry(width - barWidth, top, barWidth, height);
    int offset = vertical ? panel.vscroll->value() : 0;
    panel.canvas->setGeometry(0, top - offset, width - barWidth, std::max(height + offset, content));
}

}  // namespace rt

using namespace rt;

int NewPanel(int parentPanel, const char *title, int top, int left, int height, int width)
{
    ensureApplication();
    auto panel = std::make_shared<Panel>();
    int handle = newPanelHandle(panel);
    if (auto parent = findPanel(parentPanel)) {
        panel->window->setParent(parent->canvas);
    }
    panel->window->setWindowTitle(toQ(title));
    panel->window->setGeometry(left, top, width, height);
    relayoutPanel(*panel);
    return handle;
}

int DisplayPanel(int panel)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    relayoutPanel(*p);
    p->window->show();
    p->window->raise();
    return 0;
}

int HidePanel(int panel)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    std::erase(g_popups, panel);
    p->popup = false;
    p->setAside = false;
    p->window->hide();
    p->window->setWindowModality(Qt::NonModal);
    return 0;
}

rt::BusyPanelsAside::BusyPanelsAside()
{
    for (auto &[handle, p] : g_panels)
        if (!p->dead && p->busy && p->window && p->window->isVisible()) {
            p->window->hide();
            p->setAside = true;
            aside_.push_back(handle);
        }
}

rt::BusyPanelsAside::~BusyPanelsAside()
{
    for (int handle : aside_) {
        auto p = findPanel(handle);
        if (!p || !p->setAside || !p->window) continue;
        p->setAside = false;
        p->window->show();
        p->window->raise();
    }
}

int RemovePopup(int panel) { return HidePanel(panel); }

int InstallPopup(int panel)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    std::erase(g_popups, panel);
    g_popups.push_back(panel);
    p->popup = true;
    if (!p->window->isVisible()) p->window->setWindowModality(Qt::ApplicationModal);
    relayoutPanel(*p);
    p->window->show();
    p->window->raise();
    p->window->activateWindow();
    return 0;
}

int DiscardPanel(int panel)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    // Dead at once; the widgets go when control is back in the event loop, so a callback of
    // this very panel may discard it.
    for (auto &child : g_panels)
        if (!child.second->dead && child.second->window && child.second->window->parentWidget() &&
            panelOfWidget(child.second->window->parentWidget()) == p.get())
            DiscardPanel(child.first);
    std::erase(g_popups, panel);
    discardMenuBarsOf(*p);
    for (int t : std::vector<int>(p->toolbars)) Toolbar_Discard(t);
    for (auto &[id, c] : p->controls) {
        c->dead = true;
        if (c->timer) c->timer->stop();
    }
    p->dead = true;
    if (p->window) {
        p->window->hide();
        p->window->deleteLater();
    }
    g_panels.erase(panel);
    return 0;
}

int InstallPanelCallback(int panel, PanelCallbackPtr fn, void *callbackData)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    p->callback = fn;
    p->callbackData = callbackData;
    return 0;
}

int SetPanelPos(int panel, int top, int left)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    p->window->move(left, top);
    return 0;
}

int SetActivePanel(int panel)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    p->window->raise();
    p->window->activateWindow();
    return 0;
}

int GetActivePanel(void)
{
    if (!QApplication::instance()) return 0;
    if (Panel *p = panelOfWidget(QApplication::activeWindow())) return p->handle;
    return 0;
}

int SetPanelAttribute(int panel, int attribute, int value)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    settleLayout(*p);
    QWidget *w = p->window;
    Programmatic programmatic;
    switch (attribute) {
    case ATTR_DIMMED:
        p->dimmed = value != 0;
        setMenuBarEnabled(*p, !value);
        dimLater(*p);
        return 0;
    case ATTR_TOP: w->move(w->x(), value); return 0;
    case ATTR_LEFT: w->move(value, w->y()); return 0;
    case ATTR_WIDTH: w->resize(std::max(1, value), w->height()); relayoutPanel(*p); return 0;
    case ATTR_HEIGHT: w->resize(w->width(), std::max(1, value + p->menuTop)); relayoutPanel(*p); return 0;
    case ATTR_VISIBLE: return value ? DisplayPanel(panel) : HidePanel(panel);
    case ATTR_VSCROLL_OFFSET:
        relayoutPanel(*p);
        p->vscroll->setValue(value);
        relayoutPanel(*p);
        return 0;
    case ATTR_SCROLL_BARS: p->scrollBars = value; relayoutPanel(*p); return 0;
    case ATTR_MOVABLE: p->window->setProperty("rt_movable", value != 0); return 0;
    case ATTR_HAS_TASKBAR_BUTTON: w->setWindowFlag(Qt::Tool, value == 0); return 0;
    case ATTR_BACKCOLOR: {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, QColor::fromRgb(static_cast<QRgb>(value)));
        w->setPalette(pal);
        w->setAutoFillBackground(true);
        return 0;
    }
    default: return RT_ERR_BAD_ATTRIBUTE;
    }
}

int SetPanelAttribute(int panel, int attribute, const char *value)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    if (attribute != ATTR_TITLE) return RT_ERR_BAD_ATTRIBUTE;
    p->window->setWindowTitle(toQ(value));
    return 0;
}

int GetPanelAttribute(int panel, int attribute, int *value)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    settleLayout(*p);
    if (!value) return RT_ERR_BAD_VALUE;
    QWidget *w = p->window;
    int menu = p->menuTop;
    switch (attribute) {
    case ATTR_DIMMED: *value = p->dimmed ? 1 : 0; return 0;
    case ATTR_TOP: *value = w->y(); return 0;
    case ATTR_LEFT: *value = w->x(); return 0;
    case ATTR_WIDTH: *value = w->width(); return 0;
    case ATTR_HEIGHT: *value = w->height() - menu; return 0;
    case ATTR_VISIBLE: *value = w->isVisible() ? 1 : 0; return 0;
    case ATTR_VSCROLL_OFFSET: *value = p->scrollBars & VAL_VERT_SCROLL_BAR ? p->vscroll->value() : 0; return 0;
    case ATTR_SCROLL_BARS: *value = p->scrollBars; return 0;
    case ATTR_MOVABLE: *value = w->property("rt_movable").toBool() ? 1 : 0; return 0;
    default: return RT_ERR_BAD_ATTRIBUTE;
    }
}

int GetPanelAttributeStr(int panel, int attribute, char *buffer, std::size_t size)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    if (attribute != ATTR_TITLE) return RT_ERR_BAD_ATTRIBUTE;
    copyBounded(fromQ(p->window->windowTitle()), buffer, size);
    return 0;
}

int SetSystemAttribute(int attribute, int value)
{
    if (attribute != ATTR_TASKBAR_BUTTON_VISIBLE) return RT_ERR_BAD_ATTRIBUTE;
    return 0;  // no taskbar button of the program itself exists here
}

int GetRelativeMouseState(int panel, int control, int *x, int *y, int *left, int *right, int *keys)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    settleLayout(*p);
    QWidget *origin = p->canvas;
    if (control) {
        auto c = findCtrl(panel, control);
        if (!c) return RT_ERR_BAD_CTRL;
        origin = c->widget;
    }
    QPoint at = origin->mapFromGlobal(QCursor::pos());
    if (x) *x = at.x();
    if (y) *y = at.y();
    auto buttons = QApplication::mouseButtons();
    if (left) *left = (buttons & Qt::LeftButton) ? 1 : 0;
    if (right) *right = (buttons & Qt::RightButton) ? 1 : 0;
    if (keys) *keys = 0;
    return 0;
}

int GetPanelMonitorGeometry(int panel, int *top, int *left, int *height, int *width)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    QScreen *screen = p->window->screen() ? p->window->screen() : QGuiApplication::primaryScreen();
    QRect r = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    if (top) *top = r.top();
    if (left) *left = r.left();
    if (height) *height = r.height();
    if (width) *width = r.width();
    return 0;
}

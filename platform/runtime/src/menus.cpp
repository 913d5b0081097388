// Menu bars (items, shortcuts, dimming, the menu callback form), pop-up menus and the toolbar
// of picture buttons bound to menu items.
#include "core.h"
#include "rt_internal.h"
#include "runtime_host.h"

#include <QAction>
#include <QCursor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <optional>

namespace rt {

// Keeps menu bars, pop-up menus and toolbars in maps by integer handle and carries the user's
// picks to the program's callbacks. A menu bar is built from a JSON definition. Its clicks and
// shortcuts, and toolbar buttons that stand for a menu item, all go through dispatchMenuItem,
// which checks panel, bar and item before it calls anything. An item's own dimming is stored as a
// property beside Qt's enabled flag, so dimming and undimming a panel doesn't lose it. Handles are
// looked up anew at each use, so a callback may discard what called it.
template <class Fn>
Fn registeredCallback(const QJsonObject &o);

// Qt's parent widgets own the bar and its actions, so they are held as QPointers, which turn null
// when the window deletes them before this record goes.
struct MenuBar {
    int handle = 0;
    int panel = 0;
    QPointer<QMenuBar> bar;
    std::map<int, QPointer<QAction>> items;  // menus, items and separators by id
    // The function and the pointer handed back to it. An item without an entry, or with a null
    // function, does nothing when chosen.
    std::map<int, std::pair<MenuCallbackPtr, void *>> callbacks;
};

// Buttons are numbered from 1 in the order they were inserted, which need not be their order in
// the row.
struct Toolbar {
    int handle = 0;
    int panel = 0;
    int menuBar = 0;
    QPointer<QWidget> row;
    struct Button {
        QPointer<QToolButton> button;
        // Id of the item in menuBar that a click stands for, 0 for none.
        int menuItem = 0;
        int callbackType = kNoCallback;
        ToolbarCallbackPtr fn = nullptr;
        void *data = nullptr;
    };
    // Only appended to: each click handler holds its button's number, so removing or reordering
    // entries would send clicks to the wrong button.
    std::vector<Button> buttons;
};

namespace {

std::map<int, std::shared_ptr<MenuBar>> g_bars;
// Counts up without reuse, so a handle kept after a discard finds nothing instead of a newer bar.
// It starts at 1 because 0 in panel.menuBar means no bar.
int g_nextBar = 1;
std::map<int, std::shared_ptr<Toolbar>> g_toolbars;
int g_nextToolbar = 1;

// An item's number is its index plus 1. The label is a copy, so the caller's text needn't outlive
// the call.
struct PopupMenu {
    struct Item { std::string label; MenuCallbackPtr fn; void *data; };
    std::vector<Item> items;
};
std::map<int, PopupMenu> g_popupMenus;
int g_nextPopupMenu = 2;

// Hands out shared ownership: a caller that holds the result can still read the record after a
// callback has discarded the bar.
std::shared_ptr<MenuBar> findBar(int handle)
{
    auto it = g_bars.find(handle);
    return it == g_bars.end() ? nullptr : it->second;
}

// Takes either kind of slash. A name that is no existing file gives a null icon, so the item is
// simply shown without a picture.
QIcon iconFrom(const QString &file)
{
    QString native = file;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(native).isFile() ? QIcon(native) : QIcon();
}

// Calls itself for submenus: menu is the bar at the top level and a QMenu below it. All levels
// share the one id map, so ids must be unique in the whole bar; of two equal ids only the one
// stored last can be reached by id, though both are shown.
void addItems(MenuBar &bar, QWidget *menu, const QJsonArray &items)
{
    for (const auto &v : items) {
        QJsonObject o = v.toObject();
        int id = o.value(QStringLiteral("id")).toInt();
        QAction *action = nullptr;
        if (o.value(QStringLiteral("separator")).toBool(false)) {
            action = new QAction(menu);
            action->setSeparator(true);
            menu->addAction(action);
        } else if (o.contains(QStringLiteral("items"))) {
            auto *sub = new QMenu(o.value(QStringLiteral("label")).toString(), menu);
            action = sub->menuAction();
            menu->addAction(action);
            addItems(bar, sub, o.value(QStringLiteral("items")).toArray());
        } else {
            action = new QAction(o.value(QStringLiteral("label")).toString(), menu);
            action->setShortcut(QKeySequence(o.value(QStringLiteral("shortcut")).toString()));
            action->setShortcutContext(Qt::WindowShortcut);
            action->setIcon(iconFrom(o.value(QStringLiteral("image")).toString()));
            // A QIcon doesn't tell which file it came from, so the name is kept beside it as it
            // was given.
            action->setProperty("rt_image", o.value(QStringLiteral("image")).toString());
            menu->addAction(action);
            // Captured by value, not through bar: the action lives on until deleteLater takes
            // effect, when the record may be gone.
            int handle = bar.handle;
            QObject::connect(action, &QAction::triggered, action, [handle, id] { dispatchMenuItem(handle, id); });
            if (auto fn = registeredCallback<MenuCallbackPtr>(o)) bar.callbacks[id] = {fn, nullptr};
        }
        // The enabled flag can also be off because the panel is dimmed; the property holds only
        // what was asked for this item.
        action->setEnabled(!o.value(QStringLiteral("dimmed")).toBool(false));
        action->setProperty("rt_dimmed", o.value(QStringLiteral("dimmed")).toBool(false));
        bar.items[id] = action;
    }
}

}  // namespace

// A menu item chosen by the user (click, shortcut or toolbar): refused like any other input.
void dispatchMenuItem(int barHandle, int item)
{
    // This pointer and the panel's below keep both records alive while the callback runs, even if
    // it discards them.
    auto bar = findBar(barHandle);
    if (!bar) return;
    auto p = findPanel(bar->panel);
    // With no control given, this tests the panel alone: shown, not dimmed, and not behind another
    // pop-up.
    if (!p || !acceptsInput(*p, nullptr) || !bar->bar || !bar->bar->isEnabled()) return;
    auto action = bar->items.find(item);
    // A toolbar click arrives here without passing the action, so Qt hasn't checked whether the
    // item is enabled.
    if (action == bar->items.end() || !action->second || !action->second->isEnabled()) return;
    auto cb = bar->callbacks.find(item);
    if (cb == bar->callbacks.end() || !cb->second.first) return;
    cb->second.first(barHandle, item, cb->second.second, bar->panel);
}

int loadMenuBarFromJson(Panel &panel, const QJsonObject &def)
{
    if (panel.menuBar) DiscardMenuBar(panel.menuBar);
    auto bar = std::make_shared<MenuBar>();
    bar->handle = g_nextBar++;
    bar->panel = panel.handle;
    bar->bar = new QMenuBar(panel.window);
    // The bar must be a widget inside the window, since relayoutPanel measures its height and puts
    // the canvas below it.
    bar->bar->setNativeMenuBar(false);
    addItems(*bar, bar->bar, def.value(QStringLiteral("items")).toArray());
    bar->bar->show();
    g_bars[bar->handle] = bar;
    panel.menuBar = bar->handle;
    relayoutPanel(panel);
    return bar->handle;
}

// DiscardPanel calls this before it marks the panel dead, while DiscardMenuBar can still find the
// panel by handle.
void discardMenuBarsOf(Panel &panel)
{
    if (panel.menuBar) DiscardMenuBar(panel.menuBar);
    panel.menuBar = 0;
}

// Undimming restores each item's own state: one with rt_dimmed set gets true && !true and stays
// grey.
void setMenuBarEnabled(Panel &panel, bool enabled)
{
    if (auto bar = findBar(panel.menuBar); bar && bar->bar) {
        bar->bar->setEnabled(enabled);
        // Shortcuts of a dimmed panel's menu must not fire either.
        for (auto &[id, action] : bar->items)
            if (action && !action->isSeparator()) action->setEnabled(enabled && !action->property("rt_dimmed").toBool());
    }
    // Disabling the row greys its buttons without changing their own flags, so a button inserted
    // as inactive stays so afterwards.
    for (int t : panel.toolbars)
        if (auto it = g_toolbars.find(t); it != g_toolbars.end() && it->second->row) it->second->row->setEnabled(enabled);
}

std::vector<int> menuItemsWithShortcut(int barHandle, const QKeySequence &keys)
{
    std::vector<int> ids;
    // Disabled items are listed too, and callers check for that themselves. Items without a
    // shortcut are skipped, or an empty key sequence would match them all.
    if (auto bar = findBar(barHandle))
        for (auto &[id, action] : bar->items)
            if (action && !action->shortcut().isEmpty() && action->shortcut() == keys) ids.push_back(id);
    return ids;
}

QAction *menuAction(int barHandle, int item)
{
    auto bar = findBar(barHandle);
    if (!bar) return nullptr;
    auto it = bar->items.find(item);
    return it == bar->items.end() ? nullptr : it->second.data();
}

// -1 for an unknown toolbar, as against 0 for an empty one. Separators aren't counted.
int toolbarButtonCount(int toolbar)
{
    auto it = g_toolbars.find(toolbar);
    return it == g_toolbars.end() ? -1 : static_cast<int>(it->second->buttons.size());
}

// Buttons count from 1, so button 1 is buttons[0]; anything outside the range gives null.
QToolButton *toolbarButton(int toolbar, int button)
{
    auto it = g_toolbars.find(toolbar);
    if (it == g_toolbars.end() || button < 1 || button > static_cast<int>(it->second->buttons.size())) return nullptr;
    return it->second->buttons[button - 1].button;
}

int toolbarButtonMenuItem(int toolbar, int button)
{
    auto it = g_toolbars.find(toolbar);
    if (it == g_toolbars.end() || button < 1 || button > static_cast<int>(it->second->buttons.size())) return 0;
    return it->second->buttons[button - 1].menuItem;
}

MenuCallbackPtr menuItemCallback(int barHandle, int item)
{
    auto bar = findBar(barHandle);
    return bar && bar->callbacks.count(item) ? bar->callbacks.at(item).first : nullptr;
}

}  // namespace rt

using namespace rt;

int GetPanelMenuBar(int panel)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    return p->menuBar;
}

int SetMenuBarAttribute(int menuBar, int item, int attribute, int value)
{
    QAction *action = menuAction(menuBar, item);
    if (!findBar(menuBar)) return RT_ERR_BAD_MENU;
    if (!action) return RT_ERR_BAD_MENU;
    switch (attribute) {
    case ATTR_DIMMED: {
        action->setProperty("rt_dimmed", value != 0);
        auto bar = findBar(menuBar);
        // While the panel is dimmed its bar is disabled, so an item undimmed now stays grey until
        // setMenuBarEnabled reads the property again.
        action->setEnabled(value == 0 && bar->bar && bar->bar->isEnabled());
        return 0;
    }
    case ATTR_CHECKED:
        // Qt ignores setChecked on an action that isn't checkable. From here on a click also
        // toggles the mark by itself, before the callback runs.
        action->setCheckable(true);
        action->setChecked(value != 0);
        return 0;
    case ATTR_VISIBLE: action->setVisible(value != 0); return 0;
    default: return RT_ERR_BAD_ATTRIBUTE;
    }
}

int SetMenuBarAttribute(int menuBar, int item, int attribute, const char *value)
{
    QAction *action = menuAction(menuBar, item);
    if (!action) return RT_ERR_BAD_MENU;
    switch (attribute) {
    case ATTR_MENU_NAME: action->setText(toQ(value)); return 0;
    case ATTR_SHORTCUT_KEY: action->setShortcut(QKeySequence(toQ(value))); return 0;
    case ATTR_IMAGE_FILE:
        action->setIcon(iconFrom(qPath(value)));
        action->setProperty("rt_image", toQ(value));
        return 0;
    default: return RT_ERR_BAD_ATTRIBUTE;
    }
}

int GetMenuBarAttribute(int menuBar, int item, int attribute, int *value)
{
    QAction *action = menuAction(menuBar, item);
    if (!action) return RT_ERR_BAD_MENU;
    if (!value) return RT_ERR_BAD_VALUE;
    switch (attribute) {
    // Answers with the item's own dimming, so a dimmed panel doesn't make all its items read as
    // dimmed.
    case ATTR_DIMMED: *value = action->property("rt_dimmed").toBool() ? 1 : 0; return 0;
    case ATTR_CHECKED: *value = action->isChecked() ? 1 : 0; return 0;
    default: return RT_ERR_BAD_ATTRIBUTE;
    }
}

// Replaces a callback that came with the definition. A null function silences the item.
int InstallMenuCallback(int menuBar, int item, MenuCallbackPtr fn, void *callbackData)
{
    auto bar = findBar(menuBar);
    if (!bar || !menuAction(menuBar, item)) return RT_ERR_BAD_MENU;
    bar->callbacks[item] = {fn, callbackData};
    return 0;
}

int DiscardMenuBar(int menuBar)
{
    auto bar = findBar(menuBar);
    if (!bar) return RT_ERR_BAD_MENU;
    if (bar->bar) {
        bar->bar->hide();
        // Deleted later because the call may come from a callback of one of this bar's own
        // actions.
        bar->bar->deleteLater();
    }
    g_bars.erase(menuBar);
    // The panel may hold another bar by now, and that one must not be cleared.
    if (auto p = findPanel(bar->panel); p && p->menuBar == menuBar) {
        p->menuBar = 0;
        relayoutPanel(*p);
    }
    return 0;
}

// ---- pop-up menus ------------------------------------------------------------------------------

int NewPopupMenu(void)
{
    int id = g_nextPopupMenu++;
    g_popupMenus[id] = {};
    return id;
}

// Returns the number the callback will later get: 1 for the first item.
int NewPopupMenuItem(int menu, const char *label, MenuCallbackPtr fn, void *callbackData)
{
    auto it = g_popupMenus.find(menu);
    if (it == g_popupMenus.end()) return RT_ERR_BAD_MENU;
    it->second.items.push_back({label ? label : "", fn, callbackData});
    return static_cast<int>(it->second.items.size());
}

// Shows the menu, waits for the pick, calls the item's callback and returns its number, or 0 if
// nothing was picked. The third item has picked 2, so both callback and caller get 3.
int RunPopupMenu(int menu, int panel, int top, int left)
{
    auto it = g_popupMenus.find(menu);
    if (it == g_popupMenus.end()) return RT_ERR_BAD_MENU;
    PopupMenu copy = it->second;  // a callback may discard the menu
    int picked = -1;
    // Busy panels are hidden while this object lives and shown again when it ends. The optional
    // lets it end before the callback instead of at the return.
    std::optional<BusyPanelsAside> aside(std::in_place);
    if (auto *host = popupHost()) {
        std::vector<std::string> labels;
        for (auto &item : copy.items) labels.push_back(item.label);
        picked = host->popupMenu(menu, labels);
    } else {
        ensureApplication();
        QMenu qmenu;
        std::vector<QAction *> actions;
        for (auto &item : copy.items) actions.push_back(qmenu.addAction(toQ(item.label)));
        QPoint at = QCursor::pos();
        // Top and left count from the canvas's corner. If both are 0 the menu opens at the mouse
        // pointer.
        if (auto p = findPanel(panel); p && (top || left)) at = p->canvas->mapToGlobal(QPoint(left, top));
        // Blocks until the menu closes. A menu closed without a choice gives null, which matches
        // no action and leaves picked at -1.
        QAction *chosen = qmenu.exec(at);
        for (std::size_t i = 0; i < actions.size(); ++i)
            if (actions[i] == chosen) picked = static_cast<int>(i);
    }
    aside.reset();  // the pick runs as the program's work
    // Also catches an index from the host that is out of range.
    if (picked < 0 || picked >= static_cast<int>(copy.items.size())) return 0;
    auto &item = copy.items[picked];
    if (item.fn) item.fn(menu, picked + 1, item.data, panel);
    return picked + 1;
}

int DiscardPopupMenu(int menu) { return g_popupMenus.erase(menu) ? 0 : RT_ERR_BAD_MENU; }

// ---- toolbar -----------------------------------------------------------------------------------

int Toolbar_New(int panel, int menuBar, const char *title, int top, int left, int, int, int, int, int *toolbar)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    auto t = std::make_shared<Toolbar>();
    t->handle = g_nextToolbar++;
    t->panel = panel;
    t->menuBar = menuBar;
    // As a child of the canvas the row scrolls with the controls.
    t->row = new QWidget(p->canvas);
    t->row->setObjectName(toQ(title));
    auto *layout = new QHBoxLayout(t->row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    t->row->move(left, top);
    // A child that was never hidden explicitly would appear along with its window; this one waits
    // for Toolbar_Display.
    t->row->hide();
    g_toolbars[t->handle] = t;
    // Through this list the toolbar is dimmed and discarded with its panel.
    p->toolbars.push_back(t->handle);
    if (toolbar) *toolbar = t->handle;
    return 0;
}

int Toolbar_InsertItem(int toolbar, int position, int itemType, int active, const char *description, int callbackType,
                       int menuItem, ToolbarCallbackPtr fn, void *callbackData, const char *imageFile)
{
    auto it = g_toolbars.find(toolbar);
    if (it == g_toolbars.end()) return RT_ERR_BAD_MENU;
    auto &t = *it->second;
    if (itemType == kToolbarSeparator) {
        static_cast<QHBoxLayout *>(t.row->layout())->addSpacing(8);
        return 0;
    }
    auto *button = new QToolButton(t.row);
    button->setToolTip(toQ(description));
    button->setIcon(iconFrom(qPath(imageFile)));
    button->setProperty("rt_image", toQ(imageFile ? imageFile : ""));
    button->setIconSize(QSize(24, 24));
    button->setEnabled(active != 0);
    // The number follows insertion, not place: with two buttons there, one inserted at position 0
    // stands leftmost but is number 3.
    int number = static_cast<int>(t.buttons.size()) + 1;
    int handle = toolbar;
    QObject::connect(button, &QToolButton::clicked, button, [handle, number] {
        auto found = g_toolbars.find(handle);
        if (found == g_toolbars.end() || inProgrammaticChange()) return;
        // Keeps the button's entry valid if its callback discards the toolbar.
        auto keep = found->second;
        auto &b = keep->buttons[number - 1];
        // A button's own callback wins; only without one does the click choose the bound menu
        // item.
        if (b.fn) b.fn(handle, number, EVENT_COMMIT, b.data);
        else if (b.callbackType == kMenuCallback && b.menuItem) dispatchMenuItem(keep->menuBar, b.menuItem);
    });
    if (position < 0 || position > static_cast<int>(t.buttons.size())) t.row->layout()->addWidget(button);
    else static_cast<QHBoxLayout *>(t.row->layout())->insertWidget(position, button);
    t.buttons.push_back({button, menuItem, callbackType, fn, callbackData});
    // No layout sizes the row itself, so it must be fitted to its buttons after each insertion.
    t.row->adjustSize();
    return 0;
}

int Toolbar_Display(int toolbar)
{
    auto it = g_toolbars.find(toolbar);
    if (it == g_toolbars.end()) return RT_ERR_BAD_MENU;
    it->second->row->adjustSize();
    it->second->row->show();
    // Controls created after the toolbar would otherwise lie over it.
    it->second->row->raise();
    return 0;
}

int Toolbar_Discard(int toolbar)
{
    auto it = g_toolbars.find(toolbar);
    if (it == g_toolbars.end()) return RT_ERR_BAD_MENU;
    if (it->second->row) {
        it->second->row->hide();
        it->second->row->deleteLater();
    }
    // DiscardPanel loops over a copy of this list because each call here shortens it.
    if (auto p = findPanel(it->second->panel)) std::erase(p->toolbars, toolbar);
    g_toolbars.erase(it);
    return 0;
}

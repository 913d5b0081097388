// The icon in the desktop's notification area, with its menu. The icon and menu are kept here
// whether or not a notification area exists, so a program behaves the same without one (and the
// test driver can pick its entries).
#include "core.h"
#include "rt_internal.h"
#include "runtime_host.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <map>

namespace rt {
namespace {

struct TrayIcon {
    std::string image, tooltip;
    TrayIconCallbackPtr callback = nullptr;
    bool menuAttached = false;
    std::vector<std::string> entries;  // "" is a separator
    QSystemTrayIcon *shown = nullptr;  // null without a notification area
    QMenu *menu = nullptr;
};

std::map<int, TrayIcon> g_icons;
int g_nextIcon = 1;

TrayIcon *findIcon(int handle)
{
    auto it = g_icons.find(handle);
    return it == g_icons.end() ? nullptr : &it->second;
}

void dispatch(int handle, int event, int data)
{
    TrayIcon *icon = findIcon(handle);
    if (icon && icon->callback) icon->callback(handle, event, data);
}

void rebuildMenu(int handle, TrayIcon &icon)
{
    if (!icon.shown) return;
    if (!icon.menuAttached) {
        icon.shown->setContextMenu(nullptr);
        return;
    }
    if (!icon.menu) icon.menu = new QMenu;
    icon.menu->clear();
    for (std::size_t i = 0; i < icon.entries.size(); ++i) {
        if (icon.entries[i].empty()) {
            icon.menu->addSeparator();
            continue;
        }
        int entry = static_cast<int>(i) + 1;
        QObject::connect(icon.menu->addAction(toQ(icon.entries[i])), &QAction::triggered, icon.menu,
                         [handle, entry] { pickTrayEntry(handle, entry); });
    }
    icon.shown->setContextMenu(icon.menu);
}

}  // namespace

bool pickTrayEntry(int handle, int entry)
{
    TrayIcon *icon = findIcon(handle);
    if (!icon || !icon->menuAttached || entry < 1 || entry > static_cast<int>(icon->entries.size()) ||
        icon->entries[entry - 1].empty())
        return false;
    dispatch(handle, EVENT_TRAY_MENU_SELECT, entry);
    return true;
}

std::vector<int> trayIconHandles()
{
    std::vector<int> handles;
    for (auto &[h, icon] : g_icons) handles.push_back(h);
    return handles;
}

bool trayIconState(int handle, std::string *image, std::string *tooltip, bool *menuAttached,
                   std::vector<std::string> *entries)
{
    TrayIcon *icon = findIcon(handle);
    if (!icon) return false;
    if (image) *image = icon->image;
    if (tooltip) *tooltip = icon->tooltip;
    if (menuAttached) *menuAttached = icon->menuAttached;
    if (entries) *entries = icon->entries;
    return true;
}

}  // namespace rt

using namespace rt;

int InstallSysTrayIcon(const char *imageFile, const char *toolTipText, TrayIconCallbackPtr callback, int *iconHandle)
{
    ensureApplication();
    int handle = g_nextIcon++;
    TrayIcon &icon = g_icons[handle];
    icon.image = imageFile ? imageFile : "";
    icon.tooltip = toolTipText ? toolTipText : "";
    icon.callback = callback;
    // Under the test driver nothing reaches the desktop.
    if (!popupHost() && QSystemTrayIcon::isSystemTrayAvailable()) {
        icon.shown = new QSystemTrayIcon(QIcon(qPath(icon.image)));
        icon.shown->setToolTip(toQ(icon.tooltip));
        QObject::connect(icon.shown, &QSystemTrayIcon::activated, icon.shown, [handle](QSystemTrayIcon::ActivationReason why) {
            switch (why) {
            case QSystemTrayIcon::Trigger: dispatch(handle, EVENT_LEFT_CLICK, 0); break;
            case QSystemTrayIcon::DoubleClick: dispatch(handle, EVENT_LEFT_DOUBLE_CLICK, 0); break;
            case QSystemTrayIcon::Context: dispatch(handle, EVENT_RIGHT_CLICK, 0); break;
            default: break;
            }
        });
        icon.shown->show();
    }
    if (iconHandle) *iconHandle = handle;
    return 0;
}

int AttachTrayIconMenu(int iconHandle)
{
    TrayIcon *icon = findIcon(iconHandle);
    if (!icon) return RT_ERR_BAD_VALUE;
    icon->menuAttached = true;
    icon->entries.clear();
    rebuildMenu(iconHandle, *icon);
    return 0;
}

int InsertTrayIconMenuItem(int iconHandle, const char *itemName, int *itemIndex)
{
    TrayIcon *icon = findIcon(iconHandle);
    if (!icon) return RT_ERR_BAD_VALUE;
    if (!icon->menuAttached) return RT_ERR_BAD_MENU;
    icon->entries.emplace_back(itemName ? itemName : "");
    rebuildMenu(iconHandle, *icon);
    if (itemIndex) *itemIndex = static_cast<int>(icon->entries.size());
    return 0;
}

int DetachTrayIconMenu(int iconHandle)
{
    TrayIcon *icon = findIcon(iconHandle);
    if (!icon) return RT_ERR_BAD_VALUE;
    icon->menuAttached = false;
    icon->entries.clear();
    rebuildMenu(iconHandle, *icon);
    return 0;
}

int RemoveSysTrayIcon(int iconHandle)
{
    TrayIcon *icon = findIcon(iconHandle);
    if (!icon) return RT_ERR_BAD_VALUE;
    // Later: this may be the icon's own callback.
    if (icon->shown) {
        icon->shown->hide();
        icon->shown->deleteLater();
    }
    if (icon->menu) icon->menu->deleteLater();
    g_icons.erase(iconHandle);
    return 0;
}

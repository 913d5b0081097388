// The embedded browser, placed into a web browser control's frame when a program first asks for it.
#include "core.h"
#include "rt_internal.h"
#include "runtime_web.h"

#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

#include <map>

namespace rt {
namespace {

std::map<CAObjHandle, QPointer<QWebEngineView>> g_browsers;
CAObjHandle g_nextBrowser = 1;

// http, https and file addresses, or a path; nothing else is opened.
QUrl addressOf(const char *url)
{
    QString text = toQ(url).trimmed();
    if (text.isEmpty()) return {};
    QUrl address(text, QUrl::StrictMode);
    QString scheme = address.scheme().toLower();
    if (address.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        return address.host().isEmpty() ? QUrl() : address;
    if (address.isValid() && scheme == QLatin1String("file")) return address;
    // A path ("c:\..." is not one here: a single letter before ":" is no scheme we open).
    if (text.contains(QLatin1String("://")) || (!scheme.isEmpty() && scheme.size() > 1)) return {};
    QString path = toQ(nativePath(url)).trimmed();
    return QUrl::fromLocalFile(QFileInfo(QDir::current(), path).absoluteFilePath());
}

}  // namespace
}  // namespace rt

using namespace rt;

int GetObjHandleFromActiveXCtrl(int panel, int control, CAObjHandle *handle)
{
    auto p = findPanel(panel);
    if (!p) return RT_ERR_BAD_PANEL;
    auto c = findCtrl(panel, control);
    if (!c) return RT_ERR_BAD_CTRL;
    if (c->style != CTRL_WEB_BROWSER || !c->widget || !handle) return RT_ERR_BAD_CTRL;
    for (auto &[id, view] : g_browsers)
        if (view && view->parentWidget() == c->widget) {
            *handle = id;
            return 0;
        }
    auto *view = new QWebEngineView(c->widget);
    c->widget->layout()->addWidget(view);
    CAObjHandle id = g_nextBrowser++;
    g_browsers[id] = view;
    *handle = id;
    return 0;
}

int WebBrowser_Navigate(CAObjHandle handle, const char *url)
{
    auto it = g_browsers.find(handle);
    if (it == g_browsers.end() || !it->second) return RT_ERR_BAD_VALUE;
    // A browser whose control was discarded is gone even before its widget is deleted.
    Panel *panel = panelOfWidget(it->second);
    if (!panel || !controlOfWidget(it->second, panel)) return RT_ERR_BAD_CTRL;
    QUrl address = addressOf(url);
    if (address.isEmpty()) return RT_ERR_BAD_VALUE;
    it->second->load(address);
    return 0;
}

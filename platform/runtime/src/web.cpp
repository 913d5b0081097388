// The web browser control. The browser engine is big (its libraries some 25 MB, its helper
// processes hundreds of megabytes), so a control gets a browser only when it is to show a page: at
// the first navigation, or, when the control is not on screen then, when it is first shown; the
// engine's view comes from a module loaded then. A local picture (the busy animation) is shown
// without the engine.
#include "core.h"
#include "rt_internal.h"
#include "runtime_web.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QMovie>
#include <QPointer>
#include <QUrl>

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <string>

namespace rt {
namespace {

struct Browser {
    QPointer<QWidget> frame;          // the control's place
    QPointer<QWidget> view;           // the engine's, made for the first page
    QPointer<QLabel> picture;         // a local picture, shown without the engine
    QUrl pending;                     // asked for while the control was not on screen
};

std::map<CAObjHandle, Browser> g_browsers;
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
    QString path = qPath(url).trimmed();
    return QUrl::fromLocalFile(QFileInfo(QDir::current(), path).absoluteFilePath());
}

bool isLocalPicture(const QUrl &address)
{
    return address.isLocalFile() && !QImageReader::imageFormat(address.toLocalFile()).isEmpty();
}

// The picture in the middle of the control, shrunk to fit as a browser shows a picture alone.
void showPicture(Browser &browser, const QString &file)
{
    if (!browser.picture) {
        browser.picture = new QLabel(browser.frame);
        browser.picture->setAlignment(Qt::AlignCenter);
        browser.frame->layout()->addWidget(browser.picture);
    }
    delete browser.picture->movie();
    auto *movie = new QMovie(file, QByteArray(), browser.picture);
    QSize size = movie->frameRect().size().isEmpty() ? QImageReader(file).size() : movie->frameRect().size();
    QSize room = browser.frame->contentsRect().size();
    if (size.isValid() && (size.width() > room.width() || size.height() > room.height()))
        movie->setScaledSize(size.scaled(room, Qt::KeepAspectRatio));
    browser.picture->setMovie(movie);
    browser.picture->show();
    movie->start();
}

// The engine's view module, beside this library; null functions when it cannot be loaded.
struct Engine {
    QWidget *(*make)(QWidget *parent) = nullptr;
    void (*load)(QWidget *view, const QUrl *address) = nullptr;
};

const Engine &engine()
{
    static const Engine loaded = [] {
        Engine found;
        Dl_info self{};
        if (!dladdr(reinterpret_cast<void *>(&engine), &self) || !self.dli_fname) return found;
        std::string dir = self.dli_fname;
        dir = dir.substr(0, dir.rfind('/') + 1);
        // Run as root, the engine works only without its sandbox, and otherwise ends the whole
        // program (unsaved work and all) at its first page.
        if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        void *module = dlopen((dir + "libbrivale_runtime_webview.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) return found;
        found.make = reinterpret_cast<QWidget *(*)(QWidget *)>(dlsym(module, "brivale_web_view_new"));
        found.load = reinterpret_cast<void (*)(QWidget *, const QUrl *)>(dlsym(module, "brivale_web_view_load"));
        if (!found.make || !found.load) found = Engine{};
        return found;
    }();
    return loaded;
}

void showPage(Browser &browser, const QUrl &address)
{
    if (!engine().make) return;
    if (browser.picture) browser.picture->hide();
    if (browser.picture && browser.picture->movie()) browser.picture->movie()->stop();
    if (!browser.view) {
        browser.view = engine().make(browser.frame);
        browser.frame->layout()->addWidget(browser.view);
    }
    browser.view->show();
    engine().load(browser.view, &address);
}

void show(Browser &browser, const QUrl &address)
{
    if (!browser.view && isLocalPicture(address)) showPicture(browser, address.toLocalFile());
    else showPage(browser, address);
}

// Loads what was asked for while the control was off screen once it is shown, and holds a picture's
// animation while it is hidden.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(CAObjHandle handle, QObject *parent) : QObject(parent), handle_(handle) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
        auto it = g_browsers.find(handle_);
        if (it == g_browsers.end()) return false;
        Browser &browser = it->second;
        bool shown = event->type() == QEvent::Show;
        if (shown && !browser.pending.isEmpty()) {
            QUrl address = browser.pending;
            browser.pending.clear();
            rt::show(browser, address);
        }
        if (browser.picture && browser.picture->movie() && browser.picture->isVisibleTo(browser.frame))
            browser.picture->movie()->setPaused(!shown);
        return false;
    }

private:
    CAObjHandle handle_;
};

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
    for (auto &[id, browser] : g_browsers)
        if (browser.frame == c->widget) {
            *handle = id;
            return 0;
        }
    CAObjHandle id = g_nextBrowser++;
    g_browsers[id].frame = c->widget;
    c->widget->installEventFilter(new FrameWatch(id, c->widget));
    *handle = id;
    return 0;
}

int WebBrowser_Navigate(CAObjHandle handle, const char *url)
{
    auto it = g_browsers.find(handle);
    if (it == g_browsers.end() || !it->second.frame) return RT_ERR_BAD_VALUE;
    // A browser whose control was discarded is gone even before its widget is deleted.
    Browser &browser = it->second;
    Panel *panel = panelOfWidget(browser.frame);
    if (!panel || !controlOfWidget(browser.frame, panel)) return RT_ERR_BAD_CTRL;
    QUrl address = addressOf(url);
    if (address.isEmpty()) return RT_ERR_BAD_VALUE;
    if (browser.frame->isVisible()) {
        browser.pending.clear();
        show(browser, address);
    } else {
        browser.pending = address;
    }
    return 0;
}

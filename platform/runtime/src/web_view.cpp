// The browser engine's view, in a module of its own that the web browser control loads when it
// first shows a page (see web.cpp).
#include <QUrl>
#include <QWebEngineView>

extern "C" Q_DECL_EXPORT QWidget *brivale_web_view_new(QWidget *parent) { return new QWebEngineView(parent); }

extern "C" Q_DECL_EXPORT void brivale_web_view_load(QWidget *view, const QUrl *address)
{
    if (auto *browser = qobject_cast<QWebEngineView *>(view)) browser->load(*address);
}

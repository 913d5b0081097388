// Preloaded into a program under test (LD_PRELOAD): reports how its start-up ended and ends it.
// Once a window other than a message box has shown and nothing changed for a while, it prints the
// visible windows' titles ("window: <title>") and exits 0; a message box (an error at start-up)
// is printed as "message: <text>" and ends the program with 3. Output is UTF-8.
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void finish(int code)
{
    std::fflush(stdout);
    _exit(code);
}

void install()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    static int quietTicks = 0;
    QObject::connect(timer, &QTimer::timeout, [] {
        bool window = false;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                std::printf("message: %s\n", box->text().toUtf8().constData());
                finish(3);
            }
            window = true;
        }
        if (!window) return;
        if (++quietTicks < 20) return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) std::printf("window: %s\n", w->windowTitle().toUtf8().constData());
        finish(0);
    });
    timer->start(100);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install)

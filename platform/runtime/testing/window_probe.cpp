// Preloaded into a whole program by its tests (LD_PRELOAD): reports how its start-up ended and
// ends it. Once a window other than a message box has shown and a while has passed, it prints the
// titles of the visible windows ("window: <title>") and exits 0; a message box (an error at
// start-up) is printed as "message: <text>" and ends the program with 3; no window at all within
// the time ends it with 5. Output is UTF-8. Programs it starts do not inherit it.
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int kTickMs = 100;
constexpr int kSettleTicks = 20;  // after the first window: start-up panels come and go
constexpr int kGiveUpTicks = 150;

[[noreturn]] void finish(int code)
{
    std::fflush(stdout);
    _exit(code);
}

void printWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) std::printf("window: %s\n", w->windowTitle().toUtf8().constData());
}

void watch()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] {
        static int ticks = 0, sinceWindow = -1;
        ++ticks;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                std::printf("message: %s\n", box->text().toUtf8().constData());
                finish(3);
            }
            if (sinceWindow < 0) sinceWindow = 0;
        }
        if (sinceWindow >= 0 && ++sinceWindow >= kSettleTicks) {
            printWindows();
            finish(0);
        }
        if (ticks >= kGiveUpTicks) finish(5);
    });
    timer->start(kTickMs);
}

__attribute__((constructor)) void load()
{
    unsetenv("LD_PRELOAD");
    qAddPreRoutine(watch);
}

}  // namespace

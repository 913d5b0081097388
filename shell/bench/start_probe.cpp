// Put into brivale by the start-up benchmark (LD_PRELOAD): writes the monotonic time, in
// nanoseconds, at which the program shows its first window into the file that
// BRIVALE_START_PROBE names. The processes brivale starts do not inherit it.
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::string &probe_file()
{
    static std::string path;
    return path;
}

void record_now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    int fd = ::open(probe_file().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return;
    std::string text = std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + "\n";
    (void)!::write(fd, text.data(), text.size());
    ::close(fd);
}

class FirstWindow : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            record_now();
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }
};

void watch_application() { QCoreApplication::instance()->installEventFilter(new FirstWindow); }

__attribute__((constructor)) void load_probe()
{
    const char *file = std::getenv("BRIVALE_START_PROBE");
    if (!file) return;
    probe_file() = file;
    unsetenv("BRIVALE_START_PROBE");
    unsetenv("LD_PRELOAD");
    qAddPreRoutine(watch_application);
}

}  // namespace

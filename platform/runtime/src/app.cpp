// Start-up, the event loop, the clock, files and paths, opening documents and programs.
#include "rt_internal.h"
#include "runtime.h"
#include "runtime_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryFile>
#include <QThread>
#include <QTranslator>
#include <QUrl>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace rt {
namespace {

PopupHost *g_host = nullptr;
std::optional<QDateTime> g_fixedClock;

struct LoopState {
    std::vector<QEventLoop *> running;
    bool quitPending = false;
    int quitCode = 0;
};
LoopState g_loop;

int g_argc = 1;
char g_defaultName[] = "brivale";
char *g_defaultArgv[] = {g_defaultName, nullptr};

QDateTime now() { return g_fixedClock ? *g_fixedClock : QDateTime::currentDateTime(); }

}  // namespace

void setPopupHost(PopupHost *host) { g_host = host; }
PopupHost *popupHost() { return g_host; }

void setClock(int year, int month, int day, int hour, int minute, int second)
{
    g_fixedClock = QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}
void clearClock() { g_fixedClock.reset(); }

namespace {

// Qt's own texts (standard buttons, file pop-ups) in Chinese like the rest of the interface.
void loadQtTranslations(QCoreApplication *app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalog : {"qtbase", "qtserialport", "qtwebengine"}) {
        auto *translator = new QTranslator(app);
        if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QString::fromLatin1(catalog),
                             QStringLiteral("_"), folder))
            app->installTranslator(translator);
        else
            delete translator;
    }
}

void startQt(int &argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // an embedded browser needs it
    auto *app = new QApplication(argc, argv);
    app->setQuitOnLastWindowClosed(false);
    loadQtTranslations(app);
    keepClipboardAfterExit();
}

}  // namespace

void startApplication(int &argc, char **argv) { startQt(argc, argv); }

void ensureApplication()
{
    if (QCoreApplication::instance()) return;
    g_argc = 1;
    startQt(g_argc, g_defaultArgv);
}

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace rt

namespace rt {
namespace {

// The window system the application will ask for: "-platform x" among the arguments, else the
// environment; empty for Qt's own default.
std::string requestedPlatform(const std::vector<char *> &args)
{
    for (std::size_t i = 1; i + 1 < args.size() && args[i + 1]; ++i)
        if (std::strcmp(args[i], "-platform") == 0) return args[i + 1];
    const char *env = std::getenv("QT_QPA_PLATFORM");
    return env ? env : "";
}

// Qt ends the process when no window system can be reached, so a child tries first; only when
// it comes up does this process go on. Platforms that draw into memory need nothing and are not
// tried.
bool windowSystemComesUp(const std::vector<char *> &args)
{
    const std::string platform = requestedPlatform(args);
    if (platform == "offscreen" || platform == "minimal") return true;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return true;  // cannot try: let Qt itself decide
    if (child == 0) {
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        std::vector<char *> copy = args;
        int argc = static_cast<int>(copy.size()) - 1;
        QGuiApplication probe(argc, copy.data());
        std::_Exit(0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace
}  // namespace rt

// 0 when no window system can be brought up; the program then ends before showing anything.
int InitCVIRTEEx(void *, char *argv[], void *)
{
    if (QCoreApplication::instance()) return 1;
    static int argc = 0;
    static std::vector<char *> args;
    args.clear();
    if (argv)
        for (char **p = argv; *p; ++p) args.push_back(*p);
    if (args.empty()) args.push_back(rt::g_defaultName);
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    if (!rt::windowSystemComesUp(args)) return 0;
    rt::startApplication(argc, args.data());
    // Data files lie in the program folder: one GBK cannot name leaves the program nothing to load.
    if (fsname::program_dir_is_set()) return 1;
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !fsname::from_path(exe.parent_path())) {
        MessageBoxA(nullptr, fsname::refusal_fs(exe.parent_path().native()).c_str(), "brivale", MB_OK | MB_ICONERROR);
        return 0;
    }
    return 1;
}

int RunUserInterface(void)
{
    rt::ensureApplication();
    if (rt::g_loop.quitPending) {
        rt::g_loop.quitPending = false;
        return rt::g_loop.quitCode;
    }
    QEventLoop loop;
    rt::g_loop.running.push_back(&loop);
    loop.exec();
    rt::g_loop.running.pop_back();
    rt::g_loop.quitPending = false;
    return rt::g_loop.quitCode;
}

int QuitUserInterface(int returnCode)
{
    rt::g_loop.quitCode = returnCode;
    if (rt::g_loop.running.empty()) {
        rt::g_loop.quitPending = true;
    } else {
        rt::g_loop.running.back()->quit();
    }
    return 0;
}

int ProcessSystemEvents(void)
{
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    return 0;
}

int ProcessDrawEvents(void) { return ProcessSystemEvents(); }

int Delay(double seconds)
{
    rt::ensureApplication();
    QElapsedTimer clock;
    clock.start();
    const qint64 total = static_cast<qint64>(seconds * 1000.0);
    while (clock.elapsed() < total) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, std::max<qint64>(0, total - clock.elapsed()))));
    }
    return 0;
}

int GetSystemDate(int *month, int *day, int *year)
{
    QDate d = rt::now().date();
    if (month) *month = d.month();
    if (day) *day = d.day();
    if (year) *year = d.year();
    return 0;
}

int CVI_GetSystemTime(int *hours, int *minutes, int *seconds)
{
    QTime t = rt::now().time();
    if (hours) *hours = t.hour();
    if (minutes) *minutes = t.minute();
    if (seconds) *seconds = t.second();
    return 0;
}

// ---- files and paths ---------------------------------------------------------------------------


void rt::setProgramDirectory(const std::string &directory) { fsname::set_program_dir(directory); }

int GetProjectDir(char *directory)
{
    if (!directory) return -1;
    // A folder GBK cannot name was refused at start-up; nothing is made up for it here.
    auto dir = fsname::program_dir();
    rt::copyBounded(dir.value_or(std::string()), directory, MAX_PATHNAME_LEN);
    return dir ? 0 : -1;
}

int GetFileInfo(const char *path, long *size)
{
    QFileInfo info(rt::qPath(path));
    bool exists = info.exists() && info.isFile();
    if (size) *size = exists ? static_cast<long>(info.size()) : 0;
    return exists ? 1 : 0;
}

int CVI_DeleteFile(const char *path)
{
    QString p = rt::qPath(path);
    if (!QFileInfo(p).isFile()) return -1;
    return QFile::remove(p) ? 0 : -2;
}

int CVI_CopyFile(const char *source, const char *target)
{
    QString from = rt::qPath(source);
    QString to = rt::qPath(target);
    if (!QFileInfo(from).isFile()) return -1;
    if (QFileInfo(from).canonicalFilePath() == QFileInfo(to).canonicalFilePath()) return 0;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return -2;
    // Into a temporary of its own beside the target (no name a user file could have), then renamed
    // over the target in one step: the old target stays whole until the new one is complete.
    QTemporaryFile temp(QFileInfo(to).absolutePath() + QStringLiteral("/.rt-copy-XXXXXX"));
    if (!temp.open()) return -2;
    bool copied = true;
    while (copied && !in.atEnd()) {
        QByteArray piece = in.read(1 << 16);
        copied = !piece.isEmpty() && temp.write(piece) == piece.size();
    }
    copied = copied && temp.flush() && temp.setPermissions(in.permissions());
    if (!copied) return -2;
    temp.close();
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(to).constData()) != 0)
        return -3;
    temp.setAutoRemove(false);
    return 0;
}

int RenameFile(const char *oldPath, const char *newPath)
{
    QString from = rt::qPath(oldPath);
    QString to = rt::qPath(newPath);
    if (!QFileInfo(from).exists()) return -1;
    if (QFileInfo(to).exists()) return -2;
    return QFile::rename(from, to) ? 0 : -3;
}

int SplitPath(const char *path, char *drive, char *directory, char *fileName)
{
    std::string p = path ? path : "";
    // Found on the "/" form: the second byte of a double-byte character may be a "\" byte.
    std::size_t cut = fsname::forward_slashes(p).rfind('/');
    std::string dir = cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    std::string drv;
    if (dir.size() >= 2 && dir[1] == ':') {  // "c:\..." as stored in old files
        drv = dir.substr(0, 2);
        dir = dir.substr(2);
    }
    if (drive) std::strcpy(drive, drv.c_str());
    if (directory) std::memcpy(directory, dir.c_str(), dir.size() + 1);
    if (fileName) std::memcpy(fileName, name.c_str(), name.size() + 1);
    return 0;
}

// ---- opening -----------------------------------------------------------------------------------

namespace {

// "x.exe" in the old form means the program "x" here.
QString programFor(const QString &path)
{
    QFileInfo info(path);
    if (info.isFile() && info.isExecutable()) return info.absoluteFilePath();
    if (path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive)) {
        QFileInfo bare(path.left(path.size() - 4));
        if (bare.isFile() && bare.isExecutable()) return bare.absoluteFilePath();
    }
    return {};
}

}  // namespace

int OpenDocumentInDefaultViewer(const char *path, int)
{
    if (!path || !*path) return 2;
    std::string native = fsname::forward_slashes(path);
    // An address is no path: it goes to the opener as the text it is.
    QString q = std::string_view(path).find("://") != std::string_view::npos ? rt::toQ(path) : rt::qPath(native);
    QString program = programFor(q);
    if (auto *host = rt::popupHost()) {
        if (!program.isEmpty()) return host->launchProgram(fsname::from_qt(program).value_or(native), {}) == 0 ? 33 : 2;
        return host->openDocument(native);
    }
    rt::ensureApplication();
    if (!program.isEmpty()) {
        return QProcess::startDetached(program, {}, QFileInfo(program).absolutePath()) ? 33 : 2;
    }
    QUrl url = q.contains(QStringLiteral("://")) ? QUrl(q) : QUrl::fromLocalFile(QFileInfo(q).absoluteFilePath());
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) return 2;
    return QDesktopServices::openUrl(url) ? 33 : 31;
}

int OpenAsDocument(const char *path)
{
    if (!path || !*path) return 2;
    const std::string native = fsname::forward_slashes(path);
    if (auto *host = rt::popupHost()) return host->openDocument(native);
    rt::ensureApplication();
    const QString q = rt::qPath(native);
    if (q.isEmpty() || !QFileInfo::exists(q)) return 2;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(q).absoluteFilePath())) ? 33 : 31;
}

int LaunchProgram(const char *program, const char *const *arguments)
{
    if (!program || !*program) return -1;
    std::vector<std::string> args;
    if (arguments)
        for (auto p = arguments; *p; ++p) args.emplace_back(*p);
    std::string native = fsname::forward_slashes(program);
    // A program stored as "x.exe" by the older system is "x" in the same folder here.
    const QString named = rt::qPath(native);
    if (!QFileInfo::exists(named)) {
        const QString resolved = programFor(named);
        if (!resolved.isEmpty()) native = fsname::from_qt(resolved).value_or(native);
    }
    if (auto *host = rt::popupHost()) return host->launchProgram(native, args);
    auto exec = fsname::exec_args(args);
    if (!exec) return -1;
    QStringList list;
    for (auto &a : *exec) list << QString::fromStdString(a);
    return QProcess::startDetached(rt::qPath(native), list) ? 0 : -1;
}

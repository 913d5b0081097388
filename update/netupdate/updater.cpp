#include "updater.h"

#include "netupdate_uir.h"
#include "runtime.h"

#include "fs_name.h"
#include "own_name.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace {

int panel_handle = 0;
int run_lock = -1;
int tray_icon = 0;
int pool = 0;
netupdate::CheckContext context;
std::atomic<bool> ending{false};
std::atomic<bool> check_running{false};
std::atomic<netupdate::CheckEnd> last_check{netupdate::CheckEnd::NotConfigured};

void open_site(const std::string &address)
{
    if (!address.empty())
        OpenDocumentInDefaultViewer(address.c_str(), 1);
}

int TaskbarIconCB(int, int event, int entry)
{
    if (event != EVENT_TRAY_MENU_SELECT)
        return 0;
    if (entry == 1)
        open_site(context.settings.developer_site);
    else if (entry == 2)
        open_site(context.settings.customiser_site);
    else if (entry == 4)
        QuitUserInterface(0);
    return 0;
}

}  // namespace

int Zelkor_GetVersionData(void *)
{
    last_check = netupdate::run_version_check(context);
    // The worker's only call into the panel: the quit timer ends the program a second later.
    SetCtrlAttribute(panel_handle, TIMER_QUIT, ATTR_ENABLED, 1);
    check_running = false;
    return 0;
}

int Zelkor_PanelCallback(int, int, void *, int, int) { return 0; }
RT_CALLBACK(Zelkor_PanelCallback);

int Quit(int, int, int event, void *, int, int)
{
    if (event == EVENT_COMMIT)
        QuitUserInterface(0);
    return 0;
}
RT_CALLBACK(Quit);

int Zelkor_TimerQuit_Callback(int, int, int event, void *, int, int)
{
    if (event == EVENT_TIMER_TICK)
        QuitUserInterface(0);
    return 0;
}
RT_CALLBACK(Zelkor_TimerQuit_Callback);

int Zelkor_OpenZelkorCallback(int, int, int event, void *, int, int)
{
    if (event == EVENT_LEFT_CLICK)
        open_site(context.settings.developer_site);
    return 0;
}
RT_CALLBACK(Zelkor_OpenZelkorCallback);

int Zelkor_OpenMavrineCallback(int, int, int event, void *, int, int)
{
    if (event == EVENT_LEFT_CLICK)
        open_site(context.settings.customiser_site);
    return 0;
}
RT_CALLBACK(Zelkor_OpenMavrineCallback);

namespace {

void release_single_run()
{
    if (run_lock >= 0)
        ::close(run_lock);
    run_lock = -1;
}

// False when another updater holds the lock, or none can be had: something that is not the
// updater's stands at its name, or it cannot be opened for writing (a lock file left unwritable
// would let updaters run side by side; in a read-only program folder no update could be stored
// anyway).
bool claim_single_run(const std::string &dir)
{
    const std::string name = dir + "/" + netupdate_lock_file;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The program's own file: a link, FIFO or folder at its name is never gone through.
        // Only its owner may open it: a lock another user held would keep every check from running.
        run_lock = fsname::open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (run_lock < 0) {
            if (errno == EACCES || errno == EROFS || errno == EPERM)
                return false;
            if (!netupdate::clear_own_name(name, S_IFREG))
                return false;
            continue;
        }
        struct stat held {}, named {};
        if (::fstat(run_lock, &held) != 0 || !S_ISREG(held.st_mode)) {
            release_single_run();
            if (!netupdate::clear_own_name(name, S_IFREG))
                return false;
            continue;
        }
        // One that others may open (as made before) may be held by a reader already, which no
        // change of its mode takes away: a new file takes its name.
        if ((held.st_mode & 077) != 0) {
            const bool same =
                fsname::lstat(name, &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
            release_single_run();
            if (same && fsname::unlink(name) != 0)
                return false;  // no lock of its own can be had there
            continue;
        }
        if (::flock(run_lock, LOCK_EX | LOCK_NB) != 0) {
            release_single_run();
            return false;
        }
        // Held only while the name still is the file locked: one put in its place meanwhile is
        // the lock of whoever made it.
        if (fsname::lstat(name, &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            return true;
        release_single_run();
    }
    return false;
}

}  // namespace

int netupdate_start()
{
    char dir[MAX_PATHNAME_LEN];
    GetProjectDir(dir);
    if (!claim_single_run(dir))
        return 1;
    panel_handle = LoadPanel(0, "netupdate.uir", PANEL);
    if (panel_handle < 0) {
        release_single_run();
        return -1;
    }
    SetPanelAttribute(panel_handle, ATTR_HAS_TASKBAR_BUTTON, 0);
    SetSystemAttribute(ATTR_TASKBAR_BUTTON_VISIBLE, 0);

    context.program_dir = dir;
    context.settings = netupdate::load_settings(dir);
    context.cancel = &ending;
    ending = false;

    InstallSysTrayIcon("brivale.ico", "brivale: 更新正在下载中...", TaskbarIconCB, &tray_icon);
    AttachTrayIconMenu(tray_icon);
    const std::string developer = "打开" + context.settings.developer_site + "(研发商)";
    const std::string customiser = "打开" + context.settings.customiser_site + "(定制商)";
    InsertTrayIconMenuItem(tray_icon, developer.c_str(), nullptr);
    InsertTrayIconMenuItem(tray_icon, customiser.c_str(), nullptr);
    InsertTrayIconMenuItem(tray_icon, nullptr, nullptr);
    InsertTrayIconMenuItem(tray_icon, "exit", nullptr);

    check_running = true;
    CmtNewThreadPool(1, &pool);
    if (CmtScheduleThreadPoolFunction(pool, Zelkor_GetVersionData, nullptr, nullptr) < 0)
        check_running = false;
    return 0;
}

bool netupdate_finish()
{
    ending = true;
    DetachTrayIconMenu(tray_icon);
    RemoveSysTrayIcon(tray_icon);
    // A download stops at once; an open question waits for its answer. Its message boxes are
    // served by the GUI thread, so keep serving it while waiting.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (check_running && std::chrono::steady_clock::now() < deadline) {
        ProcessSystemEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    DiscardPanel(panel_handle);
    release_single_run();
    return !check_running;
}

int netupdate_panel() { return panel_handle; }
int netupdate_tray_icon() { return tray_icon; }
netupdate::CheckEnd netupdate_last_check() { return last_check; }

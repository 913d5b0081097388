// On X the program that copied a text serves it to the others, so the text went with the program
// (a wizard's "代码拷贝成功，请在目标处按CTRL+V粘贴" and then 退出 left nothing to paste). What
// the program still holds on the clipboard as it ends goes to a keeper process beside the
// run-time, which hands it to a clipboard manager or serves it for a bounded time.
#include "clipboard_keeping.h"
#include "rt_internal.h"

#include <QClipboard>
#include <QGuiApplication>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char **environ;

namespace rt {
namespace {

using clipboard_keeping::kLongestSeconds;
using clipboard_keeping::kUsualSeconds;
constexpr int kHandOverMs = 2000;         // the keeper reads its text at once; a stuck one is left
constexpr int kTakeOverMs = 10000;        // its X connection can be slow on a loaded machine

std::string g_held;        // UTF-8: the clipboard's text while this program owns it
std::string g_keeper;      // the keeper's path
std::string g_keepSeconds;

void noteClipboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    g_held = clipboard->ownsClipboard() ? clipboard->text().toStdString() : std::string();
}

std::string keepSeconds()
{
    const char *setting = std::getenv("BRIVALE_CLIPBOARD_KEEP_SECONDS");
    char *end = nullptr;
    long seconds = setting && *setting ? std::strtol(setting, &end, 10) : kUsualSeconds;
    if (end && *end) seconds = kUsualSeconds;  // not a number
    return std::to_string(seconds < 0 ? 0 : seconds > kLongestSeconds ? kLongestSeconds : seconds);
}

std::string keeperBesideRuntime()
{
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&noteClipboard), &self) || !self.dli_fname) return {};
    std::string path = self.dli_fname;
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/brivale_clipboard_keeper";
}

// At exit, with nothing of Qt: the keeper gets the text on its standard input and lives on in a
// session of its own, its output going nowhere (a test runner waits for whoever holds its pipes).
void handOver()
{
    if (g_held.empty() || g_keepSeconds == "0" || access(g_keeper.c_str(), X_OK) != 0) return;
    // A socket, not a pipe: a keeper that refuses the text (too large) must not end this program
    // by SIGPIPE as it exits.
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
    char *argv[] = {g_keeper.data(), g_keepSeconds.data(), nullptr};
    pid_t keeper = 0;
    const int started = posix_spawn(&keeper, g_keeper.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(ends[0]);
    std::size_t sent = 0;
    if (started == 0) {
        int waited = 0;
        while (sent < g_held.size() && waited < kHandOverMs) {
            pollfd out{ends[1], POLLOUT, 0};
            if (poll(&out, 1, 100) <= 0) {
                waited += 100;
                continue;
            }
            const ssize_t n = send(ends[1], g_held.data() + sent, g_held.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EINTR && errno != EAGAIN) break;
            if (n > 0) sent += static_cast<std::size_t>(n);
        }
    }
    shutdown(ends[1], SHUT_WR);
    // This program ends only once the keeper owns the clipboard (its byte) or has given up (the
    // end of its socket): ended sooner, the clipboard held nothing for a while and a paste then
    // found no text.
    for (int waited = 0; started == 0 && sent == g_held.size() && waited < kTakeOverMs; waited += 100) {
        pollfd in{ends[1], POLLIN, 0};
        const int ready = poll(&in, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char word = 0;
        const ssize_t n = recv(ends[1], &word, 1, 0);
        if (n >= 0 || errno != EINTR) break;
    }
    close(ends[1]);
}

}  // namespace

void keepClipboardAfterExit()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    g_keeper = keeperBesideRuntime();
    g_keepSeconds = keepSeconds();
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) noteClipboard();
    });
    std::atexit(handOver);
}

}  // namespace rt

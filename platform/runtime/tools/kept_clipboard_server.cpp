// Keeps a text on the X clipboard after the program that copied it has ended (on X the program
// that copied serves the clipboard, so its text went with it). Started by that program as it ends,
// with the text (UTF-8) on standard input and the seconds to keep it as its argument; says on that
// socket when it owns the clipboard. Hands the text to the clipboard manager when one runs,
// otherwise serves it itself until another program takes the clipboard or the time is up.
#include "clipboard_keeping.h"

#include <xcb/xcb.h>

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using clipboard_keeping::kLargestText;
using clipboard_keeping::kLongestSeconds;
using clipboard_keeping::kUsualSeconds;

struct Atoms {
    xcb_atom_t clipboard, manager, saveTargets, targets, multiple, timestamp, utf8, text, mime, atomPair;
};

xcb_atom_t intern(xcb_connection_t *c, const char *name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

xcb_window_t selectionOwner(xcb_connection_t *c, xcb_atom_t selection)
{
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

long long nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// The text, or nothing when standard input holds more than any clipboard text kept.
bool readText(std::string &text)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) return false;
        if (text.size() + static_cast<std::size_t>(n) > kLargestText) return false;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

class Keeper {
public:
    Keeper(xcb_connection_t *c, xcb_window_t window, const Atoms &atoms, const std::string &text, xcb_timestamp_t time)
        : c(c), window(window), a(atoms), text(text), time(time)
    {
    }

    // Writes the target's form of the text into the requestor's property; false when it has none.
    bool convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property)
    {
        if (target == a.targets) {
            const xcb_atom_t offered[] = {a.targets, a.multiple, a.timestamp, a.utf8, a.text, a.mime, XCB_ATOM_STRING};
            // STRING is Latin-1: offered for a text of ASCII alone.
            const uint32_t count = ascii() ? 7 : 6;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32, count, offered);
        } else if (target == a.timestamp) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER, 32, 1, &time);
        } else if (target == a.utf8 || target == a.text || target == a.mime || (target == XCB_ATOM_STRING && ascii())) {
            const xcb_atom_t type = target == a.text ? a.utf8 : target;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, 8, static_cast<uint32_t>(text.size()),
                                text.data());
        } else {
            return false;
        }
        return true;
    }

    // MULTIPLE: the requestor's property holds pairs of target and property; each pair it cannot
    // have gets the property None.
    bool convertMultiple(xcb_window_t requestor, xcb_atom_t property)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c, xcb_get_property(c, 0, requestor, property, a.atomPair, 0, 1024), nullptr), &std::free);
        if (!reply || reply->format != 32) return false;
        const int length = xcb_get_property_value_length(reply.get()) / 4;
        auto *pairs = static_cast<xcb_atom_t *>(xcb_get_property_value(reply.get()));
        std::vector<xcb_atom_t> result(pairs, pairs + length - length % 2);
        for (std::size_t i = 0; i + 1 < result.size(); i += 2)
            if (result[i] == a.multiple || !convert(requestor, result[i], result[i + 1])) result[i + 1] = XCB_ATOM_NONE;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, a.atomPair, 32,
                            static_cast<uint32_t>(result.size()), result.data());
        return true;
    }

    void serve(const xcb_selection_request_event_t &request)
    {
        // An obsolete requestor names no property: the target is the property.
        const xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
        bool done = false;
        if (request.selection == a.clipboard && request.owner == window)
            done = request.target == a.multiple ? convertMultiple(request.requestor, property)
                                                : convert(request.requestor, request.target, property);
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = done ? property : xcb_atom_t{XCB_ATOM_NONE};
        xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
        xcb_flush(c);
    }

private:
    bool ascii() const
    {
        return std::all_of(text.begin(), text.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    }

    xcb_connection_t *c;
    xcb_window_t window;
    const Atoms &a;
    const std::string &text;
    xcb_timestamp_t time;
};

// The server's time now: the time of a change to a property of our own window.
xcb_timestamp_t serverTime(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property)
{
    xcb_change_property(c, XCB_PROP_MODE_APPEND, window, property, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(c);
    const long long deadline = nowMs() + 2000;
    while (nowMs() < deadline) {
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        if (poll(&fd, 1, 100) < 0) break;
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const bool mine = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                              reinterpret_cast<xcb_property_notify_event_t *>(event)->window == window;
            const xcb_timestamp_t time = mine ? reinterpret_cast<xcb_property_notify_event_t *>(event)->time : 0;
            std::free(event);
            if (mine) return time;
        }
        if (xcb_connection_has_error(c)) break;
    }
    return XCB_CURRENT_TIME;
}

}  // namespace

int main(int argc, char **argv)
{
    // A keeper that lives on for an hour holds no folder: the one it was started from may be on a
    // stick the user wants to take out.
    if (chdir("/") != 0) return 1;
    const long seconds = argc > 1 ? std::clamp(std::strtol(argv[1], nullptr, 10), 0L, kLongestSeconds) : kUsualSeconds;
    std::string text;
    if (!readText(text) || text.empty() || seconds == 0) return 1;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    // Without the INCR protocol a property holds at most one request's worth.
    if (text.size() + 64 > static_cast<std::size_t>(xcb_get_maximum_request_length(c)) * 4) return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);
    const Atoms atoms{intern(c, "CLIPBOARD"), intern(c, "CLIPBOARD_MANAGER"), intern(c, "SAVE_TARGETS"),
                      intern(c, "TARGETS"),   intern(c, "MULTIPLE"),          intern(c, "TIMESTAMP"),
                      intern(c, "UTF8_STRING"), intern(c, "TEXT"),            intern(c, "text/plain;charset=utf-8"),
                      intern(c, "ATOM_PAIR")};
    const xcb_timestamp_t time = serverTime(c, window, atoms.timestamp);
    xcb_set_selection_owner(c, window, atoms.clipboard, time);
    if (selectionOwner(c, atoms.clipboard) != window) return 1;
    // The program that started us waits for this before it ends (a standard input that is no
    // socket has nobody waiting).
    const char owned = 1;
    (void)send(STDIN_FILENO, &owned, 1, MSG_NOSIGNAL);
    Keeper keeper(c, window, atoms, text, time);

    // A clipboard manager asked to save the clipboard fetches the text as any program does, then
    // takes the clipboard itself, which ends the keeping here as another program's copy does.
    if (selectionOwner(c, atoms.manager) != XCB_WINDOW_NONE)
        xcb_convert_selection(c, window, atoms.manager, atoms.saveTargets, XCB_ATOM_NONE, time);
    xcb_flush(c);
    const long long end = nowMs() + seconds * 1000LL;
    for (;;) {
        const long long left = end - nowMs();
        if (left <= 0) return 0;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(std::min<long long>(left, 60000))) < 0) return 1;
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const int type = event->response_type & 0x7f;
            bool taken = false;
            if (type == XCB_SELECTION_REQUEST)
                keeper.serve(*reinterpret_cast<xcb_selection_request_event_t *>(event));
            else if (type == XCB_SELECTION_CLEAR)
                taken = reinterpret_cast<xcb_selection_clear_event_t *>(event)->selection == atoms.clipboard;
            std::free(event);
            if (taken) return 0;
        }
        if (xcb_connection_has_error(c)) return 0;  // the display went
    }
}

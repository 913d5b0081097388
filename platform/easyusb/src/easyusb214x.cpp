#include "easyusb214x.h"
#include "easyusb_device.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace easyusb {
namespace {

// The one open device and how it was found; every call goes through the lock.
struct Library {
    std::mutex lock;
    DeviceOpener opener;  // empty: libusb
    std::shared_ptr<DeviceLink> device;
    Settings settings;
    std::vector<std::string> reportedProblems;  // told once, not at every look for the board
};

Library &library()
{
    static Library *lib = new Library;  // outlives every static destructor that might still call in
    return *lib;
}

// Opens the device on first use and again after it went away. nullptr when it is not there.
DeviceLink *openDevice(Library &lib)
{
    if (lib.device) return lib.device.get();
    std::vector<std::string> problems;
    std::string path = settingsFilePath();
    lib.settings = loadSettings(path, &problems);
    if (problems != lib.reportedProblems)
        for (auto &p : problems) std::fprintf(stderr, "%s %s (default kept)\n", path.c_str(), p.c_str());
    lib.reportedProblems = problems;
    lib.device = lib.opener ? lib.opener(lib.settings) : openLibusbDevice(lib.settings);
    return lib.device.get();
}

int transferOnPipe(int pipe, unsigned char *buffer, int length, int timeout, bool toHost)
{
    if (pipe < 0 || pipe >= kPipeCount || pipeIsInput(pipe) != toHost || !buffer || length < 0) return -1;
    Library &lib = library();
    std::lock_guard guard(lib.lock);
    DeviceLink *device = openDevice(lib);
    if (!device) return -1;
    int moved = 0;
    unsigned timeoutMs = timeout > 0 ? static_cast<unsigned>(timeout) : kDefaultTimeoutMs;
    LinkStatus status = device->transfer(lib.settings.pipe_endpoint[pipe], buffer, length, &moved, timeoutMs);
    moved = std::clamp(moved, 0, length);
    switch (status) {
    case LinkStatus::ok:
    case LinkStatus::timeout:
        return moved;  // a short count tells the caller the transfer fell short
    case LinkStatus::no_device:
        lib.device.reset();  // unplugged: look for it again at the next call
        return -1;
    default:
        return -1;
    }
}

}  // namespace

void setDeviceOpenerForTesting(DeviceOpener opener)
{
    Library &lib = library();
    std::lock_guard guard(lib.lock);
    lib.device.reset();
    lib.opener = std::move(opener);
}

}  // namespace easyusb

extern "C" int WriteData214x(int pipe, unsigned char *buffer, int length, int timeout)
{
    return easyusb::transferOnPipe(pipe, buffer, length, timeout, false);
}

extern "C" int ReadData214x(int pipe, unsigned char *buffer, int length, int timeout)
{
    return easyusb::transferOnPipe(pipe, buffer, length, timeout, true);
}

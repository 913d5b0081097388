// Inside view of the USB stand-in: its settings and the device link it transfers over.
// Programs use easyusb214x.h only; tests plug a fake device in through the seam at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace easyusb {

inline constexpr int kPipeCount = 4;
inline constexpr unsigned kDefaultTimeoutMs = 1000;

struct Settings {
    std::uint16_t vendor_id = 0x04B4;
    std::uint16_t product_id = 0x1004;
    int interface_number = 0;
    // Endpoint address of each pipe: 0 EP1 IN, 1 EP1 OUT, 2 EP2 IN, 3 EP2 OUT.
    std::uint8_t pipe_endpoint[kPipeCount] = {0x81, 0x01, 0x82, 0x02};
};

// Pipes 0 and 2 read, 1 and 3 write.
constexpr bool pipeIsInput(int pipe) { return pipe == 0 || pipe == 2; }

// "name = value" lines, "#" comments, numbers decimal or 0x hex. Every value left out or refused
// keeps its default; each refused line adds a description to problems (if given).
Settings parseSettings(const std::string &text, std::vector<std::string> *problems = nullptr);
// The file's settings; a missing file gives the defaults.
Settings loadSettings(const std::string &path, std::vector<std::string> *problems = nullptr);
// "easyusb214x.conf" in the folder of the running program.
std::string settingsFilePath();

enum class LinkStatus { ok, timeout, no_device, overflow, stall, error };

// An open device: one bulk transfer on an endpoint (bit 7 set: from the device). *transferred
// gets the bytes moved, also when the status is not ok.
class DeviceLink {
public:
    virtual ~DeviceLink() = default;
    virtual LinkStatus transfer(std::uint8_t endpoint, unsigned char *data, int length, int *transferred,
                                unsigned timeout_ms) = 0;
};

// Opens the device the settings name; nullptr when it is absent or cannot be opened.
using DeviceOpener = std::function<std::shared_ptr<DeviceLink>(const Settings &)>;

// The real opener, over libusb-1.0.
std::shared_ptr<DeviceLink> openLibusbDevice(const Settings &settings);

// Test seam: closes the open device and opens devices through opener from now on (an empty
// function restores libusb).
void setDeviceOpenerForTesting(DeviceOpener opener);

}  // namespace easyusb

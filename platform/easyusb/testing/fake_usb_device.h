// A USB device in memory for tests of programs on the USB stand-in: it records every transfer,
// answers reads from replies queued per endpoint, and lets a board model react to what is written.
#pragma once

#include "easyusb_device.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace easyusb {

class FakeUsbDevice : public DeviceLink {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct Transfer {
        std::uint8_t endpoint;
        Bytes bytes;        // what was written, or what was delivered to the host
        int requested;      // length the host asked for
        unsigned timeout_ms;
    };
    struct Outcome {
        Bytes bytes;        // IN: data the device sends (more than asked: overflow)
        int accepted = -1;  // OUT: bytes taken before the status (-1: all)
        LinkStatus status = LinkStatus::ok;
    };

    // The next IN transfer on the endpoint delivers these bytes. With nothing queued a read times
    // out with nothing, as a device that has nothing to say.
    void queueReply(std::uint8_t endpoint, Bytes bytes, LinkStatus status = LinkStatus::ok);
    // The next OUT transfer on the endpoint takes `accepted` bytes, then reports status.
    void queueWriteOutcome(std::uint8_t endpoint, int accepted, LinkStatus status);
    // Called after every OUT transfer with the bytes the device took.
    std::function<void(FakeUsbDevice &, std::uint8_t endpoint, const Bytes &)> onWrite;

    const std::vector<Transfer> &transfers() const { return transfers_; }
    // The bytes of every OUT transfer on the endpoint, oldest first.
    std::vector<Bytes> written(std::uint8_t endpoint) const;

    LinkStatus transfer(std::uint8_t endpoint, unsigned char *data, int length, int *transferred,
                        unsigned timeout_ms) override;

private:
    std::map<std::uint8_t, std::deque<Outcome>> outcomes_;
    std::vector<Transfer> transfers_;
};

// Makes the stand-in find this device (nullptr: no device present) until the next call.
void plugInFakeDevice(std::shared_ptr<FakeUsbDevice> device);
// How often the stand-in has looked for a device since the last plugInFakeDevice.
int fakeDeviceOpenCount();

}  // namespace easyusb

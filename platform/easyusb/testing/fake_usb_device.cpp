/*
 * Plays a USB device from a script: each transfer takes the oldest outcome queued for its
 * endpoint, works out how many bytes move, records them and returns the status. With no outcome
 * queued, a write is taken whole. plugInFakeDevice puts the device behind the library's opener and
 * counts the opens.
 */
#include "fake_usb_device.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace easyusb {

void FakeUsbDevice::queueReply(std::uint8_t endpoint, Bytes bytes, LinkStatus status)
{
    outcomes_[endpoint].push_back({std::move(bytes), -1, status});
}

void FakeUsbDevice::queueWriteOutcome(std::uint8_t endpoint, int accepted, LinkStatus status)
{
    outcomes_[endpoint].push_back({{}, accepted, status});
}

std::vector<FakeUsbDevice::Bytes> FakeUsbDevice::written(std::uint8_t endpoint) const
{
    std::vector<Bytes> out;
    for (auto &t : transfers_)
        if (t.endpoint == endpoint && !(endpoint & 0x80)) out.push_back(t.bytes);
    return out;
}

LinkStatus FakeUsbDevice::transfer(std::uint8_t endpoint, unsigned char *data, int length, int *transferred,
                                   unsigned timeout_ms)
{
    auto &queue = outcomes_[endpoint];
    bool toHost = endpoint & 0x80;
    Outcome outcome;
    if (!queue.empty()) {
        outcome = std::move(queue.front());
        queue.pop_front();
    } else if (toHost) {
        outcome.status = LinkStatus::timeout;
    }
    int moved = 0;
    LinkStatus status = outcome.status;
    if (toHost) {
        // With 64 bytes queued and room for 16, 16 are copied and an ok status becomes overflow;
        // the other 48 are dropped with the outcome.
        moved = std::min<int>(length, static_cast<int>(outcome.bytes.size()));
        std::memcpy(data, outcome.bytes.data(), static_cast<std::size_t>(moved));
        if (static_cast<int>(outcome.bytes.size()) > length && status == LinkStatus::ok) status = LinkStatus::overflow;
    } else {
        moved = outcome.accepted < 0 ? length : std::min(outcome.accepted, length);
    }
    *transferred = moved;
    // Recorded before onWrite runs, so the handler already finds this transfer in transfers() and
    // can queue the reply for a following read.
    transfers_.push_back({endpoint, Bytes(data, data + moved), length, timeout_ms});
    if (!toHost && onWrite) onWrite(*this, endpoint, transfers_.back().bytes);
    return status;
}

namespace {
std::atomic<int> g_opens{0};
}

void plugInFakeDevice(std::shared_ptr<FakeUsbDevice> device)
{
    g_opens = 0;
    setDeviceOpenerForTesting([device](const Settings &) -> std::shared_ptr<DeviceLink> {
        // Counted for a null device too, so failed looks show up.
        ++g_opens;
        return device;
    });
}

int fakeDeviceOpenCount() { return g_opens; }

}  // namespace easyusb

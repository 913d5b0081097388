/*
 * Carries bulk transfers over libusb. openLibusbDevice finds the device by its ids, claims the
 * interface and hands the open handle to a link object, which turns libusb result codes into
 * LinkStatus and gives up interface and handle when the last shared_ptr to it goes. One libusb
 * context, made at first use, serves every open.
 */
#include "easyusb_device.h"

#include <libusb.h>

#include <mutex>

namespace easyusb {
namespace {

libusb_context *context()
{
    static libusb_context *ctx = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        // A failed init is not tried again: call_once has run by then, so ctx stays null and every
        // later open returns nullptr.
        if (libusb_init(&ctx) != 0) ctx = nullptr;
    });
    return ctx;
}

LinkStatus statusOf(int rc)
{
    switch (rc) {
    case LIBUSB_SUCCESS: return LinkStatus::ok;
    case LIBUSB_ERROR_TIMEOUT: return LinkStatus::timeout;
    case LIBUSB_ERROR_NO_DEVICE: return LinkStatus::no_device;
    case LIBUSB_ERROR_OVERFLOW: return LinkStatus::overflow;
    case LIBUSB_ERROR_PIPE: return LinkStatus::stall;
    default: return LinkStatus::error;
    }
}

class LibusbLink : public DeviceLink {
public:
    LibusbLink(libusb_device_handle *handle, int interfaceNumber) : handle_(handle), interface_(interfaceNumber) {}
    ~LibusbLink() override
    {
        // The interface must be released while the handle is still open.
        libusb_release_interface(handle_, interface_);
        libusb_close(handle_);
    }
    LinkStatus transfer(std::uint8_t endpoint, unsigned char *data, int length, int *transferred,
                        unsigned timeoutMs) override
    {
        *transferred = 0;
        LinkStatus status = statusOf(libusb_bulk_transfer(handle_, endpoint, data, length, transferred, timeoutMs));
        if (status == LinkStatus::stall) libusb_clear_halt(handle_, endpoint);  // so the next call can go through
        return status;
    }

private:
    libusb_device_handle *handle_;
    int interface_;
};

}  // namespace

std::shared_ptr<DeviceLink> openLibusbDevice(const Settings &settings)
{
    libusb_context *ctx = context();
    if (!ctx) return nullptr;
    libusb_device_handle *handle = libusb_open_device_with_vid_pid(ctx, settings.vendor_id, settings.product_id);
    if (!handle) return nullptr;
    // The result is not checked; whether the interface can be used is decided by the claim below.
    libusb_set_auto_detach_kernel_driver(handle, 1);
    if (libusb_claim_interface(handle, settings.interface_number) != LIBUSB_SUCCESS) {
        // No link owns the handle yet, so it has to be closed here.
        libusb_close(handle);
        return nullptr;
    }
    return std::make_shared<LibusbLink>(handle, settings.interface_number);
}

}  // namespace easyusb

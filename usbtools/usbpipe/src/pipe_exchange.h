// One transfer of a fixed length over a vendor pipe; shared by the four exports.
#pragma once

namespace usbpipe {

using VendorCall = int (*)(int pipe, unsigned char *buffer, int length, int timeout);

// Succeeds exactly when the vendor moved the whole length. A write leaves the count in the
// status, a read leaves 1; a failure leaves -1. The buffer keeps whatever the vendor put there.
inline signed char exchange(VendorCall vendor, int pipe, unsigned char *buffer, int length, int *status,
                            int timeout, bool isRead)
{
    *status = 0;
    int count = vendor(pipe, buffer, length, timeout);
    *status = count;
    if (count == length) {
        if (isRead) *status = 1;
        return 1;
    }
    *status = -1;
    return -1;
}

}  // namespace usbpipe

#include "usbpipe.h"

#include "easyusb214x.h"
#include "pipe_exchange.h"

namespace {
// Vendor pipes: 1 out and 0 in carry 16 bytes, 3 out and 2 in carry 64.
constexpr int kPipe1Out = 1, kPipe1In = 0, kPipe2Out = 3, kPipe2In = 2;
constexpr int kPipe1Bytes = 16, kPipe2Bytes = 64;
}  // namespace

extern "C" signed char zelkor_usb20_pipe1_write(unsigned char *zelkor_usb_send_buffer, int *zelkor_write_statue,
                                                int timeout)
{
    return usbpipe::exchange(WriteData214x, kPipe1Out, zelkor_usb_send_buffer, kPipe1Bytes, zelkor_write_statue,
                             timeout, false);
}

extern "C" signed char zelkor_usb20_pipe1_read(unsigned char *zelkor_usb_read_buffer, int *zelkor_read_statue,
                                               int timeout)
{
    return usbpipe::exchange(ReadData214x, kPipe1In, zelkor_usb_read_buffer, kPipe1Bytes, zelkor_read_statue,
                             timeout, true);
}

extern "C" signed char zelkor_usb20_pipe2_write(unsigned char *zelkor_usb_send_buffer, int *zelkor_write_statue,
                                                int timeout)
{
    return usbpipe::exchange(WriteData214x, kPipe2Out, zelkor_usb_send_buffer, kPipe2Bytes, zelkor_write_statue,
                             timeout, false);
}

extern "C" signed char zelkor_usb20_pipe2_read(unsigned char *zelkor_usb_read_buffer, int *zelkor_read_statue,
                                               int timeout)
{
    return usbpipe::exchange(ReadData214x, kPipe2In, zelkor_usb_read_buffer, kPipe2Bytes, zelkor_read_statue,
                             timeout, true);
}

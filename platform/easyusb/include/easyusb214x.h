// Stand-in for the vendor's USB 2.0 library: one bulk transfer per call over a numbered pipe.
// Pipes 0 and 2 carry data from the device, pipes 1 and 3 to it. The library finds and opens the
// device by itself (settings in "easyusb214x.conf" beside the program) and keeps it open.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Sends length bytes from buffer over the pipe; returns the number of bytes sent, or -1 when the
// pipe is not an output pipe, the device is absent or the transfer failed. timeout is in
// milliseconds (0 or less: 1000).
int WriteData214x(int pipe, unsigned char *buffer, int length, int timeout);

// Receives up to length bytes into buffer (never more); returns the number received, or -1 as
// above. On a time-out the bytes that did arrive stay in the buffer and are counted.
int ReadData214x(int pipe, unsigned char *buffer, int length, int timeout);

#ifdef __cplusplus
}
#endif

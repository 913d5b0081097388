// Four fixed-size transfers with the USB 2.0 board, one vendor-library pipe each. No state: every
// call is one transfer. Result 1 on success, -1 on failure; the status says the same in detail.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// 16 bytes to the board. Status: 16 on success, -1 on failure.
signed char zelkor_usb20_pipe1_write(unsigned char *zelkor_usb_send_buffer, int *zelkor_write_statue, int timeout);
// 16 bytes from the board. Status: 1 on success, -1 on failure.
signed char zelkor_usb20_pipe1_read(unsigned char *zelkor_usb_read_buffer, int *zelkor_read_statue, int timeout);
// 64 bytes to the board. Status: 64 on success, -1 on failure.
signed char zelkor_usb20_pipe2_write(unsigned char *zelkor_usb_send_buffer, int *zelkor_write_statue, int timeout);
// 64 bytes from the board. Status: 1 on success, -1 on failure.
signed char zelkor_usb20_pipe2_read(unsigned char *zelkor_usb_read_buffer, int *zelkor_read_statue, int timeout);

#ifdef __cplusplus
}
#endif

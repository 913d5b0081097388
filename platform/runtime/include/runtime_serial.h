// Serial ports, numbered as COM ports (link brivale_runtime_serial). Every call on a port that is
// not open returns COM_ERR_NOT_OPEN and does nothing, CloseCom included.
//
// The device behind COM n, unless the open call names one: the environment variable BRIVALE_COM<n>
// when set (e.g. BRIVALE_COM1=/dev/ttyUSB1), else
//   COM1..COM4  -> /dev/ttyUSB0..3  (USB serial adapters, the usual link to a board)
//   COM5..COM8  -> /dev/ttyACM0..3  (USB CDC devices)
//   COM9..      -> /dev/ttyS0, ttyS1, ... (ports on the machine itself)
// A device name given to OpenComConfig is used instead: "COMn" in any case maps as above, anything
// else is a device path.
#pragma once

#include <cstddef>

enum {
    COM_NO_ERROR = 0,
    COM_ERR_BAD_PORT = -2,     // port number below 1, or a setting the device cannot take
    COM_ERR_CANNOT_OPEN = -3,  // no such device, busy, or not allowed
    COM_ERR_NOT_OPEN = -4,
    COM_ERR_BAD_ARGUMENT = -5,
    COM_ERR_DEVICE_GONE = -6,  // the device stopped answering reads (pulled out, or its other side closed)
};

// InstallComCallback event mask bits.
enum {
    COM_EVENT_CHAR_RECEIVED = 0x0001,    // any character arrived
    COM_EVENT_NOTIFY_COUNT = 0x8000,     // the input queue holds at least notifyCount characters
    COM_EVENT_DEVICE_GONE = 0x10000,     // a read failed: given whatever the mask, once
};

// parity: 0 none, 1 odd, 2 even, 3 mark, 4 space. dataBits 5 to 8, stopBits 1 or 2. The input
// queue holds at most inputQueueSize characters (0 or less: 512); what arrives beyond waits in the
// device. Opening a port that is open reopens it with the new settings.
int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
int FlushInQ(int port);   // drops what arrived and was not read
int FlushOutQ(int port);  // drops what was written and not yet sent
// The callback runs on the GUI thread from the event loop, when characters have arrived and the
// mask's condition holds; it gets the bits that hold. A null callback or a zero mask removes it.
using ComCallbackPtr = void (*)(int port, int eventMask, void *callbackData);
int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter, ComCallbackPtr callback,
                       void *callbackData);
// When a read from the device fails, the port stops reading and the callback runs once with
// COM_EVENT_DEVICE_GONE; once what waited is read, GetInQLen and ComRd (and ComWrt at once) return
// COM_ERR_DEVICE_GONE until the port is closed.
int GetInQLen(int port);                              // characters waiting in the input queue
int ComRd(int port, char *buffer, int count);         // takes up to count waiting characters, no wait
int ComWrt(int port, const char *buffer, int count);  // queues count bytes for sending; returns count

// The device COM port n stands for (see above); false for a port below 1.
bool ComPortDevice(int port, char *buffer, std::size_t size);

// Serial ports over QSerialPort. Ports live on the GUI thread, so arrivals are noticed by the
// event loop and the program's callback runs between its other events.
#include "runtime_serial.h"
#include "rt_internal.h"

#include <QSerialPort>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Keeps the open serial ports in one map, from port number to device, callback and state, and
// opens, reads, writes, flushes and closes them by number. Opening connects the device's signals:
// arriving bytes lead to the installed callback, while a read or resource error marks the port as
// gone, saves its unread bytes and queues a notice. Reads then hand out the saved bytes before
// they report the loss. A port must be open before a callback is installed, and opening it again
// starts a fresh entry without the earlier callback.
struct Port {
    QSerialPort *device = nullptr;
    ComCallbackPtr callback = nullptr;
    void *callbackData = nullptr;
    int mask = 0;
    int notifyCount = 1;
    // Once set, it stays until the port is closed or reopened. The device object still exists then
    // but is closed, so functions check this before using it.
    bool gone = false;
    std::string left;  // what had arrived and was not read when the device went
};

std::map<int, Port> g_ports;

// Null when the port is not open. The pointer holds while other ports come and go, but not past
// drop for this one.
Port *openPort(int port)
{
    auto it = g_ports.find(port);
    return it == g_ports.end() ? nullptr : &it->second;
}

std::string defaultDevice(int port)
{
    // A non-empty environment setting for the port goes before the built-in numbering.
    if (auto set = fsname::getenv(("BRIVALE_COM" + std::to_string(port)).c_str()); set && !set->empty()) return *set;
    // Ports 1 to 4 become ttyUSB0 to ttyUSB3, 5 to 8 become ttyACM0 to ttyACM3, and 9 onwards
    // count from ttyS0. Callers make sure that port is at least 1.
    if (port <= 4) return "/dev/ttyUSB" + std::to_string(port - 1);
    if (port <= 8) return "/dev/ttyACM" + std::to_string(port - 5);
    return "/dev/ttyS" + std::to_string(port - 9);
}

// "COM3" (any case) names a port; anything else is a device path.
std::string deviceFor(int port, const char *name)
{
    std::string given = name ? name : "";
    if (given.empty()) return defaultDevice(port);
    if (given.size() > 3 && strncasecmp(given.c_str(), "com", 3) == 0) {
        char *end = nullptr;
        long n = std::strtol(given.c_str() + 3, &end, 10);
        // The number in the name decides, not the port argument: "com3" opened as port 7 uses the
        // default device of port 3. Trailing text, as in "COM3x", or a number outside 1 to 9999
        // leaves the name to be taken as a path.
        if (*end == '\0' && n >= 1 && n < 10000) return defaultDevice(static_cast<int>(n));
    }
    return fsname::forward_slashes(given);
}

bool configure(QSerialPort &device, long baudRate, int parity, int dataBits, int stopBits)
{
    static const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
                                                   QSerialPort::MarkParity, QSerialPort::SpaceParity};
    // Has to come before the table is indexed by parity and before dataBits is cast to the enum.
    if (baudRate <= 0 || parity < 0 || parity > 4 || dataBits < 5 || dataBits > 8 || (stopBits != 1 && stopBits != 2))
        return false;
    return device.setBaudRate(static_cast<qint32>(baudRate)) && device.setParity(parities[parity]) &&
           device.setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) &&
           device.setStopBits(stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
           device.setFlowControl(QSerialPort::NoFlowControl);
}

// Characters have just arrived.
void arrived(int port)
{
    Port *p = openPort(port);
    if (!p || !p->callback || !p->mask) return;
    int holds = COM_EVENT_CHAR_RECEIVED;
    // Compares the total waiting, not just the newest bytes: with a notifyCount of 10 and 12 bytes
    // unread, both events are raised, and again at each arrival until the program reads.
    if (p->device->bytesAvailable() >= p->notifyCount) holds |= COM_EVENT_NOTIFY_COUNT;
    // One call carries all the events that the mask lets through. The callback may close the port,
    // so p must not be used after it.
    if (int fired = holds & p->mask) p->callback(port, fired, p->callbackData);
}

// A read that fails or finds the end of the device: it is gone, and would fail again at every turn
// of the event loop. Reading stops at once; the program hears of it from the loop.
void failed(int port, QSerialPort::SerialPortError error)
{
    Port *p = openPort(port);
    if (!p || p->gone || (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)) return;
    // Set before the device is touched, so an error raised by the calls below returns at the check
    // above.
    p->gone = true;
    QSerialPort *device = p->device;
    // Saved before close, which discards the device's buffer.
    p->left = device->readAll().toStdString();
    device->close();
    QMetaObject::invokeMethod(device, [port, device] {
        Port *still = openPort(port);
        // The port may have been closed or reopened before this runs, so it must still hold the
        // same device. The event mask is not consulted: any installed callback hears of the loss.
        if (still && still->device == device && still->callback)
            still->callback(port, COM_EVENT_DEVICE_GONE, still->callbackData);
    }, Qt::QueuedConnection);
}

void drop(int port)
{
    auto it = g_ports.find(port);
    if (it == g_ports.end()) return;
    QSerialPort *device = it->second.device;
    g_ports.erase(it);
    // Disconnected before closing, so that nothing signalled during the close reaches arrived or
    // failed.
    device->disconnect();
    device->close();
    device->deleteLater();  // this may be its own callback
}

}  // namespace

// Gives the default device for the number, which may differ from the one the port was opened with.
bool ComPortDevice(int port, char *buffer, std::size_t size)
{
    if (port < 1) return false;
    rt::copyBounded(defaultDevice(port), buffer, size);
    return true;
}

int OpenComConfig(int port, const char *deviceName, long baudRate, int parity, int dataBits, int stopBits,
                  int inputQueueSize, int outputQueueSize)
{
    (void)outputQueueSize;  // the output queue grows as needed
    if (port < 1) return COM_ERR_BAD_PORT;
    rt::ensureApplication();
    // An earlier opening of the same port ends here, even if the new one then fails.
    drop(port);
    auto *device = new QSerialPort(fsname::to_qt(deviceFor(port, deviceName)));
    if (!device->open(QIODevice::ReadWrite)) {
        delete device;
        return COM_ERR_CANNOT_OPEN;
    }
    if (!configure(*device, baudRate, parity, dataBits, stopBits)) {
        device->close();
        delete device;
        return COM_ERR_BAD_PORT;
    }
    device->setReadBufferSize(inputQueueSize > 0 ? inputQueueSize : 512);
    // The entry is made only after opening and configuring have succeeded, so a stored port has a
    // device. The handlers below capture the number and look the entry up again, so they never
    // hold a stale pointer.
    Port &p = g_ports[port];
    p.device = device;
    QObject::connect(device, &QSerialPort::readyRead, device, [port] { arrived(port); });
    QObject::connect(device, &QSerialPort::errorOccurred, device,
                     [port](QSerialPort::SerialPortError error) { failed(port, error); });
    return COM_NO_ERROR;
}

int CloseCom(int port)
{
    if (!openPort(port)) return COM_ERR_NOT_OPEN;
    drop(port);
    return COM_NO_ERROR;
}

int FlushInQ(int port)
{
    Port *p = openPort(port);
    if (!p) return COM_ERR_NOT_OPEN;
    // On a port that is gone this discards the saved bytes, so the next read reports
    // COM_ERR_DEVICE_GONE.
    p->left.clear();
    if (p->gone) return COM_NO_ERROR;
    p->device->clear(QSerialPort::Input);
    p->device->readAll();  // what the port had already taken in
    return COM_NO_ERROR;
}

int FlushOutQ(int port)
{
    Port *p = openPort(port);
    if (!p) return COM_ERR_NOT_OPEN;
    if (p->gone) return COM_NO_ERROR;
    p->device->clear(QSerialPort::Output);
    return COM_NO_ERROR;
}

int InstallComCallback(int port, int eventMask, int notifyCount, int eventCharacter, ComCallbackPtr callback,
                       void *callbackData)
{
    (void)eventCharacter;
    Port *p = openPort(port);
    if (!p) return COM_ERR_NOT_OPEN;
    if ((eventMask & COM_EVENT_NOTIFY_COUNT) && notifyCount < 1) return COM_ERR_BAD_ARGUMENT;
    p->callback = callback;
    p->callbackData = callbackData;
    // A null callback switches notification off whatever mask is passed.
    p->mask = callback ? eventMask : 0;
    p->notifyCount = notifyCount < 1 ? 1 : notifyCount;
    return COM_NO_ERROR;
}

int GetInQLen(int port)
{
    Port *p = openPort(port);
    if (!p) return COM_ERR_NOT_OPEN;
    // Saved bytes are counted first; once they are used up the answer is the error, not 0.
    if (p->gone) return p->left.empty() ? COM_ERR_DEVICE_GONE : static_cast<int>(p->left.size());
    return static_cast<int>(p->device->bytesAvailable());
}

int ComRd(int port, char *buffer, int count)
{
    Port *p = openPort(port);
    if (!p) return COM_ERR_NOT_OPEN;
    if (count < 0 || (!buffer && count > 0)) return COM_ERR_BAD_ARGUMENT;
    if (p->gone) {
        if (p->left.empty()) return COM_ERR_DEVICE_GONE;
        // With "abcde" saved, a read of 3 returns 3 and leaves "de"; the next returns 2, and the
        // one after that COM_ERR_DEVICE_GONE.
        const std::size_t taken = std::min(p->left.size(), static_cast<std::size_t>(count));
        std::memcpy(buffer, p->left.data(), taken);
        p->left.erase(0, taken);
        return static_cast<int>(taken);
    }
    // Does not wait: it returns what is there, which may be less than count.
    return static_cast<int>(p->device->read(buffer, count));
}

int ComWrt(int port, const char *buffer, int count)
{
    Port *p = openPort(port);
    if (!p) return COM_ERR_NOT_OPEN;
    if (count < 0 || (!buffer && count > 0)) return COM_ERR_BAD_ARGUMENT;
    if (count == 0) return 0;
    if (p->gone) return COM_ERR_DEVICE_GONE;
    qint64 queued = p->device->write(buffer, count);
    p->device->flush();  // as much as the device takes now; the rest goes from the event loop
    // Counts the bytes accepted into the queue, which may not have left the device yet.
    return queued < 0 ? COM_ERR_NOT_OPEN : static_cast<int>(queued);
}

/*
 * Exercises the serial port calls against a pseudo-terminal, so bytes pass through a real terminal
 * device with no hardware attached. The fixture maps port 3 to the secondary side through the
 * environment, and the test bodies play the board on the main side. Waiting goes through
 * waitUntil, which serves the event loop on the test's own thread, where the port's callbacks are
 * expected to run. What on_arrival records stays in g_arrivals until the next SetUp clears it. The
 * last test opens nothing and checks how port numbers become device names.
 */
#include "runtime.h"
#include "runtime_serial.h"
#include "runtime_testing.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves the event loop until the condition holds, or for 20 s: ample on a loaded machine, and a
// passing test never waits that long.
bool waitUntil(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tried before the clock is looked at, so one that already holds returns at
    // once, without serving an event.
    while (!condition()) {
        if (clock.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Arrival {
    int port, mask;
    void *data;
    int waiting;
    std::thread::id thread;
};
// Written by on_arrival and read by the tests without a lock, which relies on callbacks coming on
// the thread that serves the event loop; the first test checks that.
std::vector<Arrival> g_arrivals;

void on_arrival(int port, int mask, void *data)
{
    g_arrivals.push_back({port, mask, data, GetInQLen(port), std::this_thread::get_id()});
}

void close_inside(int port, int, void *) { CloseCom(port); }

// A pseudo-terminal pair: the port opens the secondary side, the test plays the board on the main.
class Serial : public ::testing::Test {
protected:
    static constexpr int port = 3;
    void SetUp() override
    {
        rt_test::start();
        g_arrivals.clear();
        int secondary = -1;
        char name[256] = "";
        ASSERT_EQ(::openpty(&board, &secondary, name, nullptr, nullptr), 0);
        ::close(secondary);  // the port opens it by name
        // Raw mode for the pair: in the usual line mode the terminal would echo bytes and hold
        // them back until a newline. The main side is also made non-blocking, so a read that finds
        // nothing returns instead of stopping the event loop.
        termios raw{};
        ::tcgetattr(board, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(board, TCSANOW, &raw);
        ::fcntl(board, F_SETFL, O_NONBLOCK);
        device = name;
        ::setenv("BRIVALE_COM3", device.c_str(), 1);
    }
    void TearDown() override
    {
        // Closed before the board's side, so the port does not see its device go away. If the test
        // has closed the port already, this only returns an error.
        CloseCom(port);
        ::unsetenv("BRIVALE_COM3");
        if (board >= 0) ::close(board);
        rt_test::processEvents();
    }
    int open(int queue = 512) { return OpenComConfig(port, "", 9600, 0, 8, 1, queue, 512); }
    void boardSends(const std::string &bytes) { ASSERT_EQ(::write(board, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    std::string boardReceives(std::size_t expected)
    {
        std::string got;
        // The event loop runs between the reads, which gives the port its turn to send. On a
        // timeout the bytes received so far are returned, and the caller's comparison shows what
        // is missing.
        waitUntil([&] {
            char buffer[256];
            ssize_t n = ::read(board, buffer, sizeof buffer);
            if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
            return got.size() >= expected;
        });
        return got;
    }
    // -1 means there is nothing to close. A test that closes it must set it back to -1, or
    // TearDown closes the same descriptor number again.
    int board = -1;
    std::string device;
};

TEST_F(Serial, ArrivalsCallBackOnTheGuiThreadAndAreReadFromTheQueue)
{
    int tag = 0;
    ASSERT_EQ(open(), COM_NO_ERROR);
    ASSERT_EQ(InstallComCallback(port, COM_EVENT_NOTIFY_COUNT, 1, 0, on_arrival, &tag), COM_NO_ERROR);
    // The length is given because of the zero byte: 2 + 1 + 5 = 8 bytes, where the plain literal
    // would end after "hi".
    boardSends(std::string("hi\0there", 8));
    // The first callback may come with only some of the eight bytes queued, so the test also waits
    // for the full count and later asks only that the callback saw at least 1.
    ASSERT_TRUE(waitUntil([] { return !g_arrivals.empty() && GetInQLen(port) == 8; }));
    EXPECT_EQ(g_arrivals[0].port, port);
    EXPECT_EQ(g_arrivals[0].mask, COM_EVENT_NOTIFY_COUNT);
    EXPECT_EQ(g_arrivals[0].data, &tag);
    EXPECT_GE(g_arrivals[0].waiting, 1);
    EXPECT_EQ(g_arrivals[0].thread, std::this_thread::get_id());
    char buffer[16] = {};
    EXPECT_EQ(ComRd(port, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), std::string("hi\0th", 5));
    EXPECT_EQ(GetInQLen(port), 3);
    EXPECT_EQ(ComRd(port, buffer, 16), 3) << "reads what waits, no more";
    EXPECT_EQ(GetInQLen(port), 0);
}

TEST_F(Serial, WrittenBytesReachTheOtherEnd)
{
    ASSERT_EQ(open(), COM_NO_ERROR);
    // Nine bytes are two for each Chinese character and five for " test", so the literal must be
    // compiled in a two-byte encoding such as GBK; in UTF-8 it would take eleven.
    EXPECT_EQ(ComWrt(port, "串口 test", 9), 9);
    EXPECT_EQ(boardReceives(9), "串口 test");
    EXPECT_EQ(ComWrt(port, "", 0), 0);
    EXPECT_EQ(ComWrt(port, nullptr, 3), COM_ERR_BAD_ARGUMENT);
    EXPECT_EQ(ComWrt(port, "x", -1), COM_ERR_BAD_ARGUMENT);
}

TEST_F(Serial, NotifyCountWaitsForThatManyCharacters)
{
    ASSERT_EQ(open(), COM_NO_ERROR);
    ASSERT_EQ(InstallComCallback(port, COM_EVENT_NOTIFY_COUNT, 4, 0, on_arrival, nullptr), COM_NO_ERROR);
    boardSends("ab");
    // Both characters must be in the queue before the next check, as an empty list any earlier
    // would prove nothing.
    ASSERT_TRUE(waitUntil([] { return GetInQLen(port) == 2; }));
    EXPECT_TRUE(g_arrivals.empty()) << "two characters of four called back";
    boardSends("cd");
    ASSERT_TRUE(waitUntil([] { return !g_arrivals.empty(); }));
    // The unread "ab" counts towards the four: 2 waiting + 2 new.
    EXPECT_EQ(g_arrivals.back().waiting, 4);
}

TEST_F(Serial, TheInputQueueHoldsItsSizeAndTheRestWaitsInTheDevice)
{
    // Twenty bytes meet a queue of 8. Each read makes room for more, so it takes at least three (8
    // + 8 + 4), and the order must survive.
    ASSERT_EQ(open(8), COM_NO_ERROR);
    std::string sent = "0123456789abcdefghij";
    boardSends(sent);
    ASSERT_TRUE(waitUntil([] { return GetInQLen(port) > 0; }));
    std::string got;
    ASSERT_TRUE(waitUntil([&] {
        EXPECT_LE(GetInQLen(port), 8);
        char buffer[8];
        int n = ComRd(port, buffer, sizeof buffer);
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
        return got.size() >= sent.size();
    }));
    EXPECT_EQ(got, sent);
}

TEST_F(Serial, FlushInQDropsWhatWaits)
{
    ASSERT_EQ(open(), COM_NO_ERROR);
    boardSends("old");
    // All three must have arrived before the flush; a late one would end up in front of "new".
    ASSERT_TRUE(waitUntil([] { return GetInQLen(port) == 3; }));
    EXPECT_EQ(FlushInQ(port), COM_NO_ERROR);
    EXPECT_EQ(GetInQLen(port), 0);
    EXPECT_EQ(FlushOutQ(port), COM_NO_ERROR);
    boardSends("new");
    ASSERT_TRUE(waitUntil([] { return GetInQLen(port) == 3; }));
    char buffer[4] = {};
    ComRd(port, buffer, 3);
    EXPECT_STREQ(buffer, "new");
}

TEST_F(Serial, PortsThatCannotOpenAndPortsNotOpen)
{
    EXPECT_EQ(OpenComConfig(port, "/dev/no-such-serial-device", 9600, 0, 8, 1, 512, 512), COM_ERR_CANNOT_OPEN);
    EXPECT_EQ(OpenComConfig(0, "", 9600, 0, 8, 1, 512, 512), COM_ERR_BAD_PORT);
    struct Setting {
        const char *what;
        long baud;
        int parity, dataBits, stopBits;
    };
    // The fixture's device exists and opens with valid settings, so each refusal here comes from
    // the one setting that is out of range.
    for (Setting s : {Setting{"nine data bits", 9600, 0, 9, 1}, Setting{"parity 7", 9600, 7, 8, 1},
                      Setting{"three stop bits", 9600, 0, 8, 3}, Setting{"zero baud", 0, 0, 8, 1}}) {
        EXPECT_EQ(OpenComConfig(port, "", s.baud, s.parity, s.dataBits, s.stopBits, 512, 512), COM_ERR_BAD_PORT) << s.what;
        EXPECT_EQ(GetInQLen(port), COM_ERR_NOT_OPEN) << s.what << " left the port open";
    }
    // Closing what is not open changes nothing and says so.
    EXPECT_EQ(CloseCom(7), COM_ERR_NOT_OPEN);
    char buffer[4];
    EXPECT_EQ(ComRd(7, buffer, 4), COM_ERR_NOT_OPEN);
    EXPECT_EQ(ComWrt(7, "x", 1), COM_ERR_NOT_OPEN);
    EXPECT_EQ(FlushInQ(7), COM_ERR_NOT_OPEN);
    EXPECT_EQ(InstallComCallback(7, COM_EVENT_NOTIFY_COUNT, 1, 0, on_arrival, nullptr), COM_ERR_NOT_OPEN);
}

TEST_F(Serial, ReopeningAndClosingInsideTheCallback)
{
    ASSERT_EQ(open(), COM_NO_ERROR);
    ASSERT_EQ(open(), COM_NO_ERROR) << "an open port opens again with new settings";
    ASSERT_EQ(OpenComConfig(port, "com3", 115200, 0, 8, 2, 64, 64), COM_NO_ERROR) << "COMn names map too";
    ASSERT_EQ(InstallComCallback(port, COM_EVENT_NOTIFY_COUNT, 1, 0, close_inside, nullptr), COM_NO_ERROR);
    boardSends("x");
    // The callback closes the port while the port is still calling it; the length turning into an
    // error shows that the close took effect.
    ASSERT_TRUE(waitUntil([] { return GetInQLen(port) == COM_ERR_NOT_OPEN; }));
    rt_test::processEvents();
    EXPECT_EQ(open(), COM_NO_ERROR) << "the device is free again";
}

// A USB adapter pulled out, played by closing the board's side: the port stops reading (it found
// the end at every turn of the event loop), says so once, and what had arrived is still read.
TEST_F(Serial, ADeviceThatGoesAwayIsToldOnceAndWhatWaitedIsStillRead)
{
    ASSERT_EQ(open(), COM_NO_ERROR);
    // The count of 8 is out of reach of the three bytes sent, so the one callback recorded can
    // only be the device going away.
    ASSERT_EQ(InstallComCallback(port, COM_EVENT_NOTIFY_COUNT, 8, 0, on_arrival, nullptr), COM_NO_ERROR);
    boardSends("abc");
    ASSERT_TRUE(waitUntil([] { return GetInQLen(port) == 3; }));
    ::close(board);
    board = -1;
    ASSERT_TRUE(waitUntil([] { return !g_arrivals.empty(); }));
    // Keeps serving events after the first report, so that a repeated one would have time to show
    // up.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(g_arrivals.size(), 1u) << "told once";
    EXPECT_EQ(g_arrivals[0].mask, COM_EVENT_DEVICE_GONE);
    EXPECT_EQ(g_arrivals[0].waiting, 3);
    char buffer[8] = {};
    EXPECT_EQ(ComRd(port, buffer, 2), 2);
    EXPECT_EQ(GetInQLen(port), 1);
    EXPECT_EQ(ComRd(port, buffer + 2, 8), 1);
    EXPECT_STREQ(buffer, "abc");
    // The error appears only once the queue is empty: the lengths go 3, 1, then
    // COM_ERR_DEVICE_GONE. The port still counts as open until CloseCom.
    EXPECT_EQ(GetInQLen(port), COM_ERR_DEVICE_GONE);
    EXPECT_EQ(ComRd(port, buffer, 8), COM_ERR_DEVICE_GONE);
    EXPECT_EQ(ComWrt(port, "x", 1), COM_ERR_DEVICE_GONE);
    EXPECT_EQ(FlushInQ(port), COM_NO_ERROR);
    EXPECT_EQ(CloseCom(port), COM_NO_ERROR);
    EXPECT_EQ(GetInQLen(port), COM_ERR_NOT_OPEN);
}

TEST(SerialPorts, ComNumbersMapToDevices)
{
    struct Case {
        int port;
        const char *device;
    };
    ::unsetenv("BRIVALE_COM2");
    // The first and last number of each block of four: 1 to 4 are ttyUSB, 5 to 8 ttyACM, 9 to 12
    // ttyS, each block counting from 0.
    for (Case c : {Case{1, "/dev/ttyUSB0"}, Case{4, "/dev/ttyUSB3"}, Case{5, "/dev/ttyACM0"}, Case{8, "/dev/ttyACM3"},
                   Case{9, "/dev/ttyS0"}, Case{12, "/dev/ttyS3"}}) {
        char buffer[64] = "";
        ASSERT_TRUE(ComPortDevice(c.port, buffer, sizeof buffer));
        EXPECT_STREQ(buffer, c.device) << "COM" << c.port;
    }
    ::setenv("BRIVALE_COM2", "/dev/ttyUSB7", 1);
    // By the blocks above COM2 would be /dev/ttyUSB1; the environment entry takes precedence.
    char buffer[64] = "";
    ComPortDevice(2, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/dev/ttyUSB7");
    ::unsetenv("BRIVALE_COM2");
    EXPECT_FALSE(ComPortDevice(0, buffer, sizeof buffer));
}

}  // namespace

/*
 * Tests the settings parser, the two pipe functions over a fake device, and the libusb back end
 * without a board. The transfer tests share a fixture that puts the fake behind WriteData214x and
 * ReadData214x; they queue outcomes on it, call the functions, then check the returned counts, the
 * recorded transfers or the number of opens. The library's state outlives a single test, so the
 * fixture closes the device and restores the libusb opener after each one.
 */
#include "easyusb214x.h"
#include "easyusb_device.h"
#include "fake_usb_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

using easyusb::FakeUsbDevice;
using easyusb::LinkStatus;
using Bytes = FakeUsbDevice::Bytes;

// ---- settings ------------------------------------------------------------------------------------

TEST(EasyUsbSettings, EmptyTextGivesTheDefaultMap)
{
    std::vector<std::string> problems;
    auto s = easyusb::parseSettings("", &problems);
    EXPECT_EQ(s.vendor_id, 0x04B4);
    EXPECT_EQ(s.product_id, 0x1004);
    EXPECT_EQ(s.interface_number, 0);
    EXPECT_EQ(Bytes(s.pipe_endpoint, s.pipe_endpoint + 4), (Bytes{0x81, 0x01, 0x82, 0x02}));
    EXPECT_TRUE(problems.empty());
}

TEST(EasyUsbSettings, ReadsEveryNameInHexOrDecimalWithCommentsAndBlanks)
{
    std::vector<std::string> problems;
    // The text mixes CR LF and LF line ends, a comment on its own line and one after a value, a
    // blank line, and names with and without spaces round the equals sign.
    auto s = easyusb::parseSettings("# board\r\n"
                                    "vendor_id = 0x1234   # ours\r\n"
                                    "  product_id=4660\n"
                                    "\n"
                                    "interface = 2\n"
                                    "pipe0 = 0x86\npipe1 = 0x02\npipe2=0x88\npipe3 = 4\n",
                                    &problems);
    // front() is evaluated only when the expectation fails, that is when the list has an entry.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(s.vendor_id, 0x1234);
    EXPECT_EQ(s.product_id, 4660);
    EXPECT_EQ(s.interface_number, 2);
    EXPECT_EQ(Bytes(s.pipe_endpoint, s.pipe_endpoint + 4), (Bytes{0x86, 0x02, 0x88, 0x04}));
}

TEST(EasyUsbSettings, RefusedLinesKeepTheDefaultAndNameTheirLine)
{
    struct Case { const char *line; const char *problem; };
    const Case cases[] = {
        {"vendor_id = 0x10000", "out of range"},
        {"product_id = -1", "out of range"},
        {"vendor_id = 12ab", "not a number"},
        {"vendor_id = 0x", "not a number"},
        {"vendor_id", "expected name = value"},
        {"speed = 480", "unknown setting"},
        {"interface = 256", "out of range"},
        {"pipe0 = 0x01", "IN endpoint"},     // a read pipe on an OUT endpoint
        {"pipe1 = 0x81", "OUT endpoint"},
        {"pipe3 = 0x00", "OUT endpoint"},    // the control endpoint
        {"pipe2 = 0x80", "IN endpoint"},
        {"pipe2 = 0x92", "IN endpoint"},     // no such endpoint number
        {"pipe4 = 0x03", "unknown setting"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> problems;
        auto s = easyusb::parseSettings(std::string("interface = 1\n") + c.line + "\n", &problems);
        // Stops the test on a wrong count, since problems[0] is read next.
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_NE(problems[0].find("line 2: "), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
        easyusb::Settings defaults;
        EXPECT_EQ(s.vendor_id, defaults.vendor_id) << c.line;
        EXPECT_EQ(s.product_id, defaults.product_id) << c.line;
        EXPECT_EQ(s.interface_number, 1) << c.line;
        EXPECT_EQ(Bytes(s.pipe_endpoint, s.pipe_endpoint + 4),
                  Bytes(defaults.pipe_endpoint, defaults.pipe_endpoint + 4)) << c.line;
    }
}

TEST(EasyUsbSettings, FileBesideTheProgram)
{
    // The expected folder comes from the same link that settingsFilePath reads, so the test holds
    // wherever the program was built.
    auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(easyusb::settingsFilePath(), (dir / "easyusb214x.conf").string());

    // The process id keeps test programs running at the same time from sharing the file.
    auto path = std::filesystem::temp_directory_path() / ("easyusb_" + std::to_string(getpid()) + ".conf");
    EXPECT_EQ(easyusb::loadSettings(path.string()).product_id, 0x1004);  // no file: defaults
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is loaded.
    std::ofstream(path) << "product_id = 0x2222\n";
    EXPECT_EQ(easyusb::loadSettings(path.string()).product_id, 0x2222);
    std::filesystem::remove(path);
}

// ---- transfers over a fake device ------------------------------------------------------------------

class EasyUsbTransfers : public ::testing::Test {
protected:
    // Setting the opener also drops a device that is still open, so each test starts with its own
    // fake and an open count of 0.
    void SetUp() override { easyusb::plugInFakeDevice(device); }
    void TearDown() override { easyusb::setDeviceOpenerForTesting({}); }
    // Made together with the fixture object, so it exists when SetUp runs; each test gets a new
    // one with empty queues and no recorded transfers.
    std::shared_ptr<FakeUsbDevice> device = std::make_shared<FakeUsbDevice>();
};

TEST_F(EasyUsbTransfers, EachPipeUsesItsEndpointAndTheTimeOutInMilliseconds)
{
    unsigned char out16[16] = {1, 2, 3}, out64[64] = {9}, in[64] = {};
    EXPECT_EQ(WriteData214x(1, out16, 16, 1000), 16);
    EXPECT_EQ(WriteData214x(3, out64, 64, 250), 64);
    // A reply has to be queued before its read, because the fake answers a read at once and does
    // not wait for data.
    device->queueReply(0x81, Bytes(16, 0xAA));
    EXPECT_EQ(ReadData214x(0, in, 16, 1000), 16);
    device->queueReply(0x82, Bytes(64, 0x55));
    EXPECT_EQ(ReadData214x(2, in, 64, 0), 64);     // no time-out given: never waits forever
    // A time-out with no data returns 0, not -1, so a silent device can be told from a failed one.
    EXPECT_EQ(ReadData214x(2, in, 64, -5), 0);  // nothing queued: the device stays silent

    const auto &t = device->transfers();
    // Stops the test before t[0] to t[4] are read from a shorter list.
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[0].endpoint, 0x01);
    EXPECT_EQ(t[0].bytes, Bytes(out16, out16 + 16));
    EXPECT_EQ(t[0].timeout_ms, 1000u);
    EXPECT_EQ(t[1].endpoint, 0x02);
    EXPECT_EQ(t[1].timeout_ms, 250u);
    EXPECT_EQ(t[2].endpoint, 0x81);
    EXPECT_EQ(t[3].endpoint, 0x82);
    EXPECT_EQ(t[3].timeout_ms, easyusb::kDefaultTimeoutMs);
    EXPECT_EQ(t[4].timeout_ms, easyusb::kDefaultTimeoutMs);
    // The last read moved nothing, so the buffer still holds the 0x55 of the read before it, which
    // had replaced the 0xAA of the first.
    EXPECT_EQ(in[0], 0x55);
    EXPECT_EQ(easyusb::fakeDeviceOpenCount(), 1);  // opened once, kept open
}

TEST_F(EasyUsbTransfers, WrongWayPipesAndBadArgumentsReachNoDevice)
{
    unsigned char buf[16] = {};
    // These calls must all fail in the argument check, which comes before the library looks for a
    // device; that is why the fake has recorded nothing at the end.
    EXPECT_EQ(WriteData214x(0, buf, 16, 1000), -1);
    EXPECT_EQ(WriteData214x(2, buf, 16, 1000), -1);
    EXPECT_EQ(ReadData214x(1, buf, 16, 1000), -1);
    EXPECT_EQ(ReadData214x(3, buf, 16, 1000), -1);
    EXPECT_EQ(WriteData214x(4, buf, 16, 1000), -1);
    EXPECT_EQ(ReadData214x(-1, buf, 16, 1000), -1);
    EXPECT_EQ(WriteData214x(1, nullptr, 16, 1000), -1);
    EXPECT_EQ(ReadData214x(0, buf, -1, 1000), -1);
    EXPECT_TRUE(device->transfers().empty());
}

TEST_F(EasyUsbTransfers, ShortAndTimedOutTransfersCountWhatMoved)
{
    unsigned char in[16];
    // 0xEE occurs in no reply here, so it marks the bytes a read did not touch.
    std::fill(std::begin(in), std::end(in), 0xEE);
    device->queueReply(0x81, Bytes(10, 7));
    EXPECT_EQ(ReadData214x(0, in, 16, 1000), 10);
    EXPECT_EQ(in[9], 7);
    EXPECT_EQ(in[10], 0xEE);  // the rest is left as it was

    // Three bytes arrive before the time-out, and their count is returned in place of an error.
    device->queueReply(0x82, Bytes(3, 1), LinkStatus::timeout);
    unsigned char in64[64] = {};
    EXPECT_EQ(ReadData214x(2, in64, 64, 1000), 3);

    unsigned char out[16] = {};
    // The fake takes min(8, 16) = 8 bytes, so the caller learns of the short write from the count
    // alone.
    device->queueWriteOutcome(0x01, 8, LinkStatus::timeout);
    EXPECT_EQ(WriteData214x(1, out, 16, 1000), 8);
}

TEST_F(EasyUsbTransfers, TooMuchDataOrAnErrorFailsWithoutWritingPastTheBuffer)
{
    // Four bytes longer than the read asks for, so in[16] is still inside the array and would show
    // a write past the 16.
    unsigned char in[20];
    std::fill(std::begin(in), std::end(in), 0xEE);
    // Queued as ok, but 64 bytes for a read of 16 make the fake report overflow, and the library
    // then returns -1 although 16 bytes were copied.
    device->queueReply(0x81, Bytes(64, 1));
    EXPECT_EQ(ReadData214x(0, in, 16, 1000), -1);
    EXPECT_EQ(in[16], 0xEE);

    for (auto status : {LinkStatus::stall, LinkStatus::error, LinkStatus::overflow}) {
        unsigned char out[16] = {};
        // All 16 bytes are taken, so the -1 can only come from the status.
        device->queueWriteOutcome(0x01, 16, status);
        EXPECT_EQ(WriteData214x(1, out, 16, 1000), -1);
    }
    EXPECT_EQ(easyusb::fakeDeviceOpenCount(), 1);  // errors on an open device keep it open
}

TEST_F(EasyUsbTransfers, AbsentDeviceFailsAndIsLookedForAgainAtEveryCall)
{
    // Replaces the fixture's device and sets the count back to 0, so the 2 below comes from the
    // two calls that follow.
    easyusb::plugInFakeDevice(nullptr);
    unsigned char buf[16] = {};
    EXPECT_EQ(WriteData214x(1, buf, 16, 1000), -1);
    EXPECT_EQ(ReadData214x(0, buf, 16, 1000), -1);
    EXPECT_EQ(easyusb::fakeDeviceOpenCount(), 2);

    // No device is held after the failures, so the next call opens this one.
    easyusb::plugInFakeDevice(device);
    EXPECT_EQ(WriteData214x(1, buf, 16, 1000), 16);
}

TEST_F(EasyUsbTransfers, UnpluggedDeviceIsOpenedAgainAtTheNextCall)
{
    unsigned char buf[16] = {};
    EXPECT_EQ(WriteData214x(1, buf, 16, 1000), 16);
    // On no_device the library drops its link within the failing call but does not look for the
    // device until the next one, so the count stays 1 first and then becomes 2.
    device->queueWriteOutcome(0x01, 0, LinkStatus::no_device);
    EXPECT_EQ(WriteData214x(1, buf, 16, 1000), -1);
    EXPECT_EQ(easyusb::fakeDeviceOpenCount(), 1);
    // The queued outcome is used up, so the fake takes all 16 bytes again.
    EXPECT_EQ(WriteData214x(1, buf, 16, 1000), 16);
    EXPECT_EQ(easyusb::fakeDeviceOpenCount(), 2);
}

// The real back end: no board with the default ids on a build machine, so every call fails at once
// instead of waiting or crashing.
TEST(EasyUsbLibusb, NoBoardMeansFailure)
{
    // An empty opener sends openDevice to openLibusbDevice. Set here because this test does not
    // use the fixture and should not depend on which test ran before.
    easyusb::setDeviceOpenerForTesting({});
    unsigned char buf[64] = {};
    EXPECT_EQ(WriteData214x(1, buf, 16, 1000), -1);
    EXPECT_EQ(ReadData214x(2, buf, 64, 1000), -1);
}

}  // namespace

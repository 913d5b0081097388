#include "usbpipe.h"

#include "fake_usb_device.h"
#include "pipe_exchange.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using easyusb::FakeUsbDevice;
using easyusb::LinkStatus;
using Bytes = FakeUsbDevice::Bytes;

// ---- the rule, against vendor counts the stand-in itself never gives -------------------------

int g_vendorCount;
int g_vendorPipe, g_vendorLength, g_vendorTimeout;
int scriptedVendor(int pipe, unsigned char *, int length, int timeout)
{
    g_vendorPipe = pipe;
    g_vendorLength = length;
    g_vendorTimeout = timeout;
    return g_vendorCount;
}

TEST(UsbPipeExchange, OnlyTheWholeLengthCounts)
{
    struct Case { int count; bool isRead; signed char result; int status; };
    const Case cases[] = {
        {16, false, 1, 16}, {16, true, 1, 1},
        {10, false, -1, -1}, {10, true, -1, -1},
        {0, false, -1, -1}, {0, true, -1, -1},
        {-1, false, -1, -1}, {-1, true, -1, -1},
        {17, false, -1, -1}, {17, true, -1, -1},
    };
    for (const auto &c : cases) {
        g_vendorCount = c.count;
        unsigned char buffer[16] = {};
        int status = 1234;
        EXPECT_EQ(usbpipe::exchange(scriptedVendor, 1, buffer, 16, &status, 777, c.isRead), c.result)
            << c.count << (c.isRead ? " read" : " write");
        EXPECT_EQ(status, c.status) << c.count << (c.isRead ? " read" : " write");
        EXPECT_EQ(g_vendorTimeout, 777);
        EXPECT_EQ(g_vendorLength, 16);
    }
}

// ---- end to end over the stand-in and a fake board ---------------------------------------------

class UsbPipe : public ::testing::Test {
protected:
    void SetUp() override { easyusb::plugInFakeDevice(board); }
    void TearDown() override { easyusb::setDeviceOpenerForTesting({}); }
    std::shared_ptr<FakeUsbDevice> board = std::make_shared<FakeUsbDevice>();
};

TEST_F(UsbPipe, EachExportMovesItsLengthOverItsPipe)
{
    Bytes send16(16), send64(64), reply16(16), reply64(64);
    for (int i = 0; i < 64; ++i) {
        if (i < 16) send16[i] = static_cast<unsigned char>(i + 1), reply16[i] = static_cast<unsigned char>(0xF0 + i);
        send64[i] = static_cast<unsigned char>(i * 3);
        reply64[i] = static_cast<unsigned char>(255 - i);
    }
    board->queueReply(0x81, reply16);
    board->queueReply(0x82, reply64);
    int status = 0;
    EXPECT_EQ(zelkor_usb20_pipe1_write(send16.data(), &status, 1000), 1);
    EXPECT_EQ(status, 16);
    EXPECT_EQ(zelkor_usb20_pipe2_write(send64.data(), &status, 1000), 1);
    EXPECT_EQ(status, 64);
    Bytes in16(16), in64(64);
    EXPECT_EQ(zelkor_usb20_pipe1_read(in16.data(), &status, 1000), 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(zelkor_usb20_pipe2_read(in64.data(), &status, 500), 1);
    EXPECT_EQ(status, 1);

    EXPECT_EQ(in16, reply16);
    EXPECT_EQ(in64, reply64);
    EXPECT_EQ(board->written(0x01), std::vector<Bytes>{send16});
    EXPECT_EQ(board->written(0x02), std::vector<Bytes>{send64});
    const auto &t = board->transfers();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[2].endpoint, 0x81);
    EXPECT_EQ(t[2].requested, 16);
    EXPECT_EQ(t[3].endpoint, 0x82);
    EXPECT_EQ(t[3].requested, 64);
    EXPECT_EQ(t[3].timeout_ms, 500u);
}

TEST_F(UsbPipe, AShortReadFailsAndKeepsWhatArrived)
{
    board->queueReply(0x81, Bytes(10, 0x5A));
    unsigned char in[16] = {};
    int status = 0;
    EXPECT_EQ(zelkor_usb20_pipe1_read(in, &status, 1000), -1);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(Bytes(in, in + 16), [] { Bytes b(16, 0); std::fill_n(b.begin(), 10, 0x5A); return b; }());
}

TEST_F(UsbPipe, AShortWriteOrNoBoardFails)
{
    unsigned char out[64] = {};
    int status = 0;
    board->queueWriteOutcome(0x02, 63, LinkStatus::timeout);
    EXPECT_EQ(zelkor_usb20_pipe2_write(out, &status, 1000), -1);
    EXPECT_EQ(status, -1);

    easyusb::plugInFakeDevice(nullptr);
    using Export = signed char (*)(unsigned char *, int *, int);
    for (Export e : {zelkor_usb20_pipe1_write, zelkor_usb20_pipe1_read, zelkor_usb20_pipe2_write,
                     zelkor_usb20_pipe2_read}) {
        status = 99;
        EXPECT_EQ(e(out, &status, 1000), -1);
        EXPECT_EQ(status, -1);
    }
}

}  // namespace

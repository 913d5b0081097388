#include "dio_bytes.h"
#include "usb_tool_frame.h"

#include "Zelkor_Brivale_Usb20_uir.h"
#include "fake_usb_device.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "tool_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using easyusb::FakeUsbDevice;
using easyusb::LinkStatus;
using Bytes = FakeUsbDevice::Bytes;

TEST(UsbDioBytes, FirstSwitchIsBitSeven)
{
    struct Case { std::array<int, 8> states; std::uint8_t byte; };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0x00}, {{1, 0, 0, 0, 0, 0, 0, 0}, 0x80}, {{0, 0, 0, 0, 0, 0, 0, 1}, 0x01},
        {{1, 0, 1, 0, 0, 1, 0, 1}, 0xA5}, {{1, 1, 1, 1, 1, 1, 1, 1}, 0xFF}, {{128, 0, 0, 0, 0, 0, 0, -1}, 0x81},
    };
    for (const auto &c : cases) EXPECT_EQ(usbdio::packSwitches(c.states), c.byte) << int(c.byte);
    for (int position = 0; position < 8; ++position) {
        EXPECT_EQ(usbdio::ledValue(0x80 >> position, position), 128) << position;
        EXPECT_EQ(usbdio::ledValue(static_cast<std::uint8_t>(~(0x80 >> position)), position), 0) << position;
    }
}

// The tool as the user has it: its panel from the current directory, a fake board on the pipes.
class UsbDioTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = LoadToolPanel("Zelkor_Brivale_Usb20.uir");
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
        easyusb::plugInFakeDevice(board);
    }
    void TearDown() override
    {
        easyusb::setDeviceOpenerForTesting({});
        DiscardPanel(panel);
        rt_test::processEvents();
    }
    // The 16 LEDs, input byte 0 then 1, bit 7 first: 1 lit, 0 dark.
    Bytes leds() const
    {
        Bytes out;
        for (auto &row : usbdio::kInputLeds)
            for (int id : row) {
                int on = -1;
                GetCtrlVal(panel, id, &on);
                out.push_back(static_cast<std::uint8_t>(on));
            }
        return out;
    }
    static Bytes bits(std::uint8_t b0, std::uint8_t b1)
    {
        Bytes out;
        for (int b : {b0, b1})
            for (int i = 7; i >= 0; --i) out.push_back((b >> i) & 1);
        return out;
    }
    ToolDirectory dir{"Zelkor_Brivale_Usb20.uir"};
    int panel = -1;
    std::shared_ptr<FakeUsbDevice> board = std::make_shared<FakeUsbDevice>();
};

TEST_F(UsbDioTool, SwitchesGoOutAsFourBytesThenTheSixtyFourBytePair)
{
    struct Case { std::set<int> on; Bytes firstFour; };
    const Case cases[] = {
        {{}, {0, 0, 0, 0}},
        {{21}, {0x80, 0, 0, 0}},
        {{28}, {0x01, 0, 0, 0}},
        {{53}, {0, 0, 0, 0x01}},
        {{29, 36, 38, 45}, {0, 0x81, 0x81, 0}},
        {{22, 31, 40, 52}, {0x40, 0x20, 0x20, 0x02}},
    };
    for (const auto &c : cases) {
        board = std::make_shared<FakeUsbDevice>();
        easyusb::plugInFakeDevice(board);
        for (auto &row : usbdio::kOutputSwitches)
            for (int id : row) SetCtrlVal(panel, id, 0);
        for (int id : c.on) ASSERT_TRUE(rt_test::click(panel, id));  // the user flips them on
        ASSERT_TRUE(rt_test::click(panel, BTN_START));

        Bytes expected16 = c.firstFour;
        expected16.resize(16, 0);
        EXPECT_EQ(board->written(0x01), std::vector<Bytes>{expected16});
        EXPECT_EQ(board->written(0x02), std::vector<Bytes>{Bytes(64, 0)});
        const auto &t = board->transfers();
        ASSERT_EQ(t.size(), 3u);
        EXPECT_EQ(t[2].endpoint, 0x82);
        EXPECT_EQ(t[2].requested, 64);
        for (auto &x : t) EXPECT_EQ(x.timeout_ms, 1000u);
    }
}

TEST_F(UsbDioTool, FirstTwoInputBytesLightTheLeds)
{
    Bytes reply(64, 0xFF);
    reply[0] = 0xA5;
    reply[1] = 0x3C;
    board->queueReply(0x82, reply);
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    EXPECT_EQ(leds(), bits(0xA5, 0x3C));

    board->queueReply(0x82, Bytes(64, 0));
    ASSERT_TRUE(rt_test::click(panel, BTN_START));  // every press is one exchange
    EXPECT_EQ(leds(), bits(0, 0));
}

TEST_F(UsbDioTool, FailedReadsShowWhatTheInputMessageHolds)
{
    board->queueReply(0x82, Bytes(64, 0xFF));
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    ASSERT_EQ(leds(), bits(0xFF, 0xFF));

    board->queueReply(0x82, Bytes{0x81}, LinkStatus::timeout);  // one byte arrived, then silence
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    EXPECT_EQ(leds(), bits(0x81, 0x00));

    board->queueReply(0x82, Bytes(64, 0xFF));
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    easyusb::plugInFakeDevice(nullptr);  // board unplugged: every transfer fails, LEDs go dark
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    EXPECT_EQ(leds(), bits(0, 0));
}

TEST_F(UsbDioTool, OnlyACommitExchanges)
{
    ASSERT_TRUE(rt_test::rightClick(panel, BTN_START));
    ASSERT_TRUE(rt_test::click(panel, 21));  // a switch flips, nothing is sent
    ASSERT_TRUE(rt_test::rightClick(panel, BTN_QUIT));
    EXPECT_TRUE(board->transfers().empty());
}

TEST_F(UsbDioTool, CloseBoxEndsTheProgramAsQuitDoes)
{
    ASSERT_TRUE(rt_test::pressCloseBox(panel));
    EXPECT_TRUE(rt_test::loopEndsAtOnce());
}

TEST_F(UsbDioTool, QuitEndsTheEventLoop)
{
    ASSERT_TRUE(rt_test::click(panel, BTN_QUIT));
    EXPECT_EQ(RunUserInterface(), 0);  // returns at once: the quit came first
}

TEST_F(UsbDioTool, PanelComesFromTheCurrentDirectoryOnly)
{
    // The program directory holds the file too; it must not be used.
    fs::remove(dir.path() / "Zelkor_Brivale_Usb20.uir");
    EXPECT_LT(LoadToolPanel("Zelkor_Brivale_Usb20.uir"), 0);
    char *argv[] = {const_cast<char *>("usbdio_test"), nullptr};
    EXPECT_EQ(RunToolProgram(1, argv, "Zelkor_Brivale_Usb20.uir"), -1);
}

TEST_F(UsbDioTool, Screenshot)
{
    for (int id : {21, 24, 33, 38, 53}) SetCtrlVal(panel, id, 1);
    board->queueReply(0x82, Bytes{0xC3, 0x5A});
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    auto png = ToolDirectory::besideTestProgram("usbdio_test.png");
    ASSERT_TRUE(rt_test::grabPanel(panel, png.string()));
    EXPECT_TRUE(rt_test::pictureShows(png.string(), panel, 21));
}

}  // namespace

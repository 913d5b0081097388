#include "adc_convert.h"
#include "usb_tool_frame.h"

#include "Zelkor_Brivale_ch1_uir.h"
#include "fake_usb_device.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "tool_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

using easyusb::FakeUsbDevice;
using easyusb::LinkStatus;
using Bytes = FakeUsbDevice::Bytes;

TEST(Adc1Convert, ScalesByModeRangeAndPolarity)
{
    struct Case { int mode, range, unipolar; std::uint32_t raw; double value; };
    const Case cases[] = {
        // the tool's own conversion: 5 V range, unipolar
        {3, 4, 1, 0, 0.0}, {3, 4, 1, 65535, 5000.0}, {3, 4, 1, 13107, 1000.0},
        {3, 4, 1, 32768, 32768 / 65535.0 * 5000.0},
        {3, 2, 1, 65535, 10000.0},
        // bipolar around 32768
        {3, 2, 0, 0, -10000.0}, {3, 2, 0, 65535, 10000.0}, {3, 2, 0, 32768, 0.0},
        {3, 4, 0, 16384, -2500.0}, {3, 4, 0, 0, -5000.0},
        // modes 1 and 2: 2500 over the range code, truncated as integers
        {1, 1, 1, 65535, 2500.0}, {2, 2, 1, 65535, 1250.0}, {1, 3, 1, 65535, 833.0},
        {1, 3, 0, 65535, 833.0}, {2, 3, 0, 0, -833.0}, {1, 1, 0, 32768, 0.0},
        // other modes give nothing; mode 3 with another range code: the bare fraction, or nothing
        {0, 4, 1, 65535, 0.0}, {4, 4, 1, 65535, 0.0}, {255, 2, 0, 0, 0.0},
        {3, 5, 0, 0, 1.0}, {3, 5, 0, 65535, 1.0}, {3, 5, 1, 65535, 0.0},
        // a range code of 0 in modes 1 and 2 has nothing to divide by
        {1, 0, 1, 65535, 0.0}, {2, 0, 0, 0, 0.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(Zelkor_DataCovert(static_cast<std::uint8_t>(c.mode), static_cast<std::uint8_t>(c.range),
                                           static_cast<std::int8_t>(c.unipolar), c.raw),
                         c.value)
            << "mode " << c.mode << " range " << c.range << " unipolar " << c.unipolar << " raw " << c.raw;
    EXPECT_NEAR(adc1::codeToValue(32768), 2500.038, 0.001);
}

TEST(Adc1Convert, MessagesOfThePipeOnePair)
{
    EXPECT_EQ(adc1::adCode({0x33, 0x33}), 13107u);
    EXPECT_EQ(adc1::adCode({0xFF, 0xFF, 0x12}), 65535u);
    struct Case { int value; unsigned char sent; };
    for (auto c : {Case{300, 44}, Case{255, 255}, Case{256, 0}, Case{-1, 255}, Case{0, 0}}) {
        adc1::Message expected{};
        expected[0] = 1;
        expected[1] = c.sent;
        EXPECT_EQ(adc1::digitalOutputMessage(c.value), expected) << c.value;
    }
}

// A/D board model: command 0 makes the next answer on pipe 0 carry the next code of the list;
// command 1 latches the digital outputs.
class Adc1Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        panel = LoadToolPanel("Zelkor_Brivale_ch1.uir");
        ASSERT_GT(panel, 0);
        DisplayPanel(panel);
        board->onWrite = [this](FakeUsbDevice &device, std::uint8_t endpoint, const Bytes &bytes) {
            if (endpoint != 0x01 || bytes.size() != 16) return;
            if (bytes[0] == 0 && !codes.empty()) {
                Bytes answer(16, 0);
                answer[0] = static_cast<std::uint8_t>(codes.front() >> 8);
                answer[1] = static_cast<std::uint8_t>(codes.front() & 0xFF);
                codes.pop_front();
                device.queueReply(0x81, answer);
            } else if (bytes[0] == 1) {
                outputs.push_back(bytes[1]);
            }
        };
        easyusb::plugInFakeDevice(board);
        ASSERT_EQ(GetCtrlAttribute(panel, TIMER_SAMPLE, ATTR_INTERVAL, &interval), 0);
    }
    void TearDown() override
    {
        easyusb::setDeviceOpenerForTesting({});
        DiscardPanel(panel);
        rt_test::processEvents();
    }
    void ticks(int n) { rt_test::advanceTimers(interval * n); }
    double shown() const
    {
        double v = -1;
        GetCtrlVal(panel, NUMERIC_VALUE, &v);
        return v;
    }

    ToolDirectory dir{"Zelkor_Brivale_ch1.uir"};
    int panel = -1;
    double interval = 0;
    std::shared_ptr<FakeUsbDevice> board = std::make_shared<FakeUsbDevice>();
    std::deque<std::uint16_t> codes;
    std::vector<std::uint8_t> outputs;
};

TEST_F(Adc1Tool, SamplesOnlyBetweenStartAndStop)
{
    codes = {0, 13107, 65535, 32768, 1234};
    ticks(3);
    EXPECT_TRUE(board->transfers().empty()) << "the timer starts disabled";

    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    ticks(3);
    EXPECT_EQ(rt_test::stripChartPoints(panel, STRIPCHART), (std::vector<double>{0.0, 1000.0, 5000.0}));
    EXPECT_DOUBLE_EQ(shown(), 5000.0);

    ASSERT_TRUE(rt_test::click(panel, BTN_STOP));
    ticks(3);
    EXPECT_EQ(rt_test::stripChartPoints(panel, STRIPCHART).size(), 3u);

    // each tick: 16 zero bytes out on pipe 1, 16 in on pipe 0, time-out 1000
    const auto &t = board->transfers();
    ASSERT_EQ(t.size(), 6u);
    for (std::size_t i = 0; i < t.size(); ++i) {
        EXPECT_EQ(t[i].endpoint, i % 2 ? 0x81 : 0x01);
        EXPECT_EQ(t[i].requested, 16);
        EXPECT_EQ(t[i].timeout_ms, 1000u);
    }
    EXPECT_EQ(board->written(0x01), std::vector<Bytes>(3, Bytes(16, 0)));
}

TEST_F(Adc1Tool, StartTwiceOrStopTwiceChangesNothing)
{
    codes = {100, 200, 300, 400, 500, 600};
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    ticks(2);
    EXPECT_EQ(rt_test::stripChartPoints(panel, STRIPCHART).size(), 2u);  // one point per interval still
    ASSERT_TRUE(rt_test::click(panel, BTN_STOP));
    ASSERT_TRUE(rt_test::click(panel, BTN_STOP));
    ticks(2);
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    ticks(1);
    auto points = rt_test::stripChartPoints(panel, STRIPCHART);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_DOUBLE_EQ(points[2], adc1::codeToValue(300));
}

TEST_F(Adc1Tool, FailedReadsPlotTheCodeLeftInTheAnswer)
{
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    codes = {65535};
    ticks(1);
    ASSERT_DOUBLE_EQ(shown(), 5000.0);

    board->onWrite = nullptr;
    board->queueReply(0x81, Bytes{0xFF}, LinkStatus::timeout);  // one byte, then silence
    ticks(1);
    EXPECT_NEAR(shown(), adc1::codeToValue(0xFF00), 0.005);  // shown with two decimals

    easyusb::plugInFakeDevice(nullptr);  // board gone: nothing arrives, code 0
    ticks(1);
    EXPECT_DOUBLE_EQ(shown(), 0.0);
    EXPECT_EQ(rt_test::stripChartPoints(panel, STRIPCHART),
              (std::vector<double>{5000.0, adc1::codeToValue(0xFF00), 0.0}));
}

TEST_F(Adc1Tool, DigitalOutputSendsTheLowByte)
{
    for (int value : {300, 5, 255}) {
        SetCtrlVal(panel, NUMERIC_DO, value);
        ASSERT_TRUE(rt_test::click(panel, BTN_DO));
    }
    ASSERT_TRUE(rt_test::typeText(panel, NUMERIC_DO, "513"));  // typed by the user
    ASSERT_TRUE(rt_test::click(panel, BTN_DO));
    EXPECT_EQ(outputs, (std::vector<std::uint8_t>{44, 5, 255, 1}));
    for (auto &message : board->written(0x01)) {
        EXPECT_EQ(message.size(), 16u);
        EXPECT_TRUE(std::all_of(message.begin() + 2, message.end(), [](auto b) { return b == 0; }));
    }
    EXPECT_TRUE(rt_test::stripChartPoints(panel, STRIPCHART).empty());
}

TEST_F(Adc1Tool, CloseBoxEndsTheProgramAsQuitDoes)
{
    ASSERT_TRUE(rt_test::pressCloseBox(panel));
    EXPECT_TRUE(rt_test::loopEndsAtOnce());
}

TEST_F(Adc1Tool, QuitEndsTheEventLoop)
{
    ASSERT_TRUE(rt_test::click(panel, BTN_QUIT));
    EXPECT_EQ(RunUserInterface(), 0);
}

TEST_F(Adc1Tool, PanelComesFromTheCurrentDirectory)
{
    std::filesystem::remove(dir.path() / "Zelkor_Brivale_ch1.uir");
    EXPECT_LT(LoadToolPanel("Zelkor_Brivale_ch1.uir"), 0);
}

TEST_F(Adc1Tool, Screenshot)
{
    for (int i = 0; i < 60; ++i)
        codes.push_back(static_cast<std::uint16_t>(32768 + 26000 * std::sin(i / 6.0)));
    ASSERT_TRUE(rt_test::click(panel, BTN_START));
    ticks(60);
    SetCtrlVal(panel, NUMERIC_DO, 300);
    const std::string png = ToolDirectory::besideTestProgram("adc1_test.png").string();
    ASSERT_TRUE(rt_test::grabPanel(panel, png));
    EXPECT_TRUE(rt_test::pictureShows(png, panel, STRIPCHART));
    EXPECT_TRUE(rt_test::pictureShows(png, panel, NUMERIC_DO));
}

}  // namespace

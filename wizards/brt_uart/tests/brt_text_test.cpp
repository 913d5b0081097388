#include "brt_text.h"

#include <gtest/gtest.h>

namespace {

TEST(BrtSetting, ReloadAndErrorOfTheRateReached)
{
    struct Case {
        std::uint32_t baud, crystal;
        bool twelveT;
        int reload;
        double error;
    } cases[] = {
        {9600, 11059200, true, 253, 0.0},
        {9600, 11059200, false, 220, 0.0},
        {4800, 11059200, true, 250, 0.0},
        {1200, 11059200, true, 232, 0.0},
        {300, 11059200, true, 160, 0.0},
        {100, 9830400, true, 0, 0.0},  // divider 256: the slowest the generator goes
        {9601, 11059200, true, 253, 100.0 * (9600.0 - 9601.0) / 9601.0},  // too fast a little: negative error
        {19200, 12000000, true, 254, 100.0 * (12000000.0 / 2 / 32 / 12 - 19200) / 19200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << " " << c.crystal << " " << c.twelveT);
        BrtSetting s = brt_setting(c.baud, c.crystal, c.twelveT);
        EXPECT_EQ(s.reload, c.reload);
        EXPECT_DOUBLE_EQ(s.errorPercent, c.error);
    }
}

// The generator divides by 256 at most: slower rates are written as the arithmetic gives them,
// but the error does not pretend they are reached.
TEST(BrtSetting, ADividerOver256GivesANegativeReloadAndTheUnreachableError)
{
    struct Case {
        std::uint32_t baud, crystal;
        bool twelveT;
        int reload;
    } cases[] = {
        {1200, 11059200, false, -32},  // divider 288: the register would make 10,800 baud of it
        {300, 11059200, false, -896},
        {111, 11059200, true, -3},
        {1, 4294967295u, false, 256 - 134217728},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.baud << " " << c.crystal << " " << c.twelveT);
        BrtSetting s = brt_setting(c.baud, c.crystal, c.twelveT);
        EXPECT_EQ(s.reload, c.reload);
        EXPECT_EQ(s.errorPercent, kBrtErrorUnreachable);
        EXPECT_NE(brt_uart_text(s.reload, c.twelveT).find("BRT=" + std::to_string(c.reload) + ";"), std::string::npos);
    }
}

TEST(BrtSetting, NoDividerGives256AndTheUnreachableError)
{
    struct Case {
        std::uint32_t baud, crystal;
        bool twelveT;
    } cases[] = {
        {115200, 11059200, true},  // t = 0.75
        {0, 11059200, true},
        {0, 0, false},
        {9600, 0, false},
        {4294967295u, 4294967295u, false},
    };
    for (const auto &c : cases) {
        BrtSetting s = brt_setting(c.baud, c.crystal, c.twelveT);
        EXPECT_EQ(s.reload, 256);
        EXPECT_EQ(s.errorPercent, kBrtErrorUnreachable);
    }
}

TEST(BrtUartText, ClockChoiceSetsAuxr)
{
    EXPECT_EQ(brt_uart_text(253, true), "SCON=0x50;\nBRT=253;\nAUXR=0x11;\nPCON=0x00;\nES=1;\nEA=1;\n");
    EXPECT_EQ(brt_uart_text(-896, false), "SCON=0x50;\nBRT=-896;\nAUXR=0x15;\nPCON=0x00;\nES=1;\nEA=1;\n");
}

}  // namespace

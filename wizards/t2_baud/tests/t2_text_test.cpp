#include "t2_text.h"

#include <gtest/gtest.h>

namespace {

TEST(T2BaudText, ReloadBytesGoIntoTheCaptureRegisters)
{
    EXPECT_EQ(t2_baud_text("FFDC"),
              "\nT2CON = 0x34;\nRCAP2H=0xFF;\nRCAP2L=0xDC;\nTR2  = 1;\nSCON=0x50;\nPCON=0x00;\nES=1;\nEA=1;\n");
    EXPECT_EQ(t2_baud_text("FEE0"),
              "\nT2CON = 0x34;\nRCAP2H=0xFE;\nRCAP2L=0xE0;\nTR2  = 1;\nSCON=0x50;\nPCON=0x00;\nES=1;\nEA=1;\n");
}

}  // namespace

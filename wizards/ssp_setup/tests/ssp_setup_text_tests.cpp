#include "ssp_setup_text.h"

#include <gtest/gtest.h>

namespace {

TEST(SspSetupText, StartingItems)
{
    EXPECT_EQ(ssp_setup_text(SspSettings{}),
              "\nSSPCR0 = (0x01 << 8)|(1<< 7)|(1<< 6)|(0<< 4)|(7<< 0);\n"
              "SSPCR1 = (0x00 << 3)|(0<< 2)|(0x01 << 1) | (0x00 << 0);\n"
              "SSPCPSR = 0x52; \n"
              "SSPICR  = 0x03;\n");
}

TEST(SspSetupText, FieldsInTheirPlaces)
{
    const struct {
        SspSettings settings;
        const char *cr0;
        const char *cr1;
    } cases[] = {
        {{0, 0, 2, 15, 0}, "\nSSPCR0 = (0x01 << 8)|(0<< 7)|(0<< 6)|(2<< 4)|(15<< 0);\n",
         "SSPCR1 = (0x00 << 3)|(0<< 2)|"},
        {{1, 0, 1, 3, 1}, "\nSSPCR0 = (0x01 << 8)|(1<< 7)|(0<< 6)|(1<< 4)|(3<< 0);\n",
         "SSPCR1 = (0x00 << 3)|(1<< 2)|"},
        {{0, 1, 0, 7, 1}, "\nSSPCR0 = (0x01 << 8)|(0<< 7)|(1<< 6)|(0<< 4)|(7<< 0);\n",
         "SSPCR1 = (0x00 << 3)|(1<< 2)|"},
    };
    for (const auto &c : cases) {
        auto text = ssp_setup_text(c.settings);
        EXPECT_EQ(text.find(c.cr0), 0u) << text;
        EXPECT_NE(text.find(c.cr1), std::string::npos) << text;
    }
}

// Each field is taken as an unsigned byte.
TEST(SspSetupText, FieldsAsUnsignedBytes)
{
    auto text = ssp_setup_text({-1, 256, 0, 7, 0});
    EXPECT_EQ(text.find("\nSSPCR0 = (0x01 << 8)|(255<< 7)|(0<< 6)|"), 0u) << text;
}

}  // namespace

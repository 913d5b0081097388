#include "ssp_setup_text.h"

namespace {
std::string field(int value)
{
    return std::to_string(static_cast<unsigned char>(value));
}
}  // namespace

std::string ssp_setup_text(const SspSettings &s)
{
    std::string text = "\nSSPCR0 = (0x01 << 8)";
    text += "|(" + field(s.clock_phase) + "<< 7)";
    text += "|(" + field(s.clock_polarity) + "<< 6)";
    text += "|(" + field(s.frame_format) + "<< 4)";
    text += "|(" + field(s.data_size) + "<< 0);\n";
    text += "SSPCR1 = (0x00 << 3)";
    text += "|(" + field(s.slave) + "<< 2)";
    text += "|(0x01 << 1) | (0x00 << 0);\nSSPCPSR = 0x52; \nSSPICR  = 0x03;\n";
    return text;
}

#include "t2_text.h"

std::string t2_baud_text(const std::string &reload)
{
    std::string high = reload.substr(0, 2);
    std::string low = reload.size() > 2 ? reload.substr(2, 2) : std::string();
    return "\nT2CON = 0x34;\nRCAP2H=0x" + high + ";\n" + "RCAP2L=0x" + low +
           ";\nTR2  = 1;\nSCON=0x50;\nPCON=0x00;\nES=1;\nEA=1;\n";
}

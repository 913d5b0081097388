// Helpers for headless tests of the wizards (link wizard_testing).
#pragma once

#include "runtime.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace wizard_test {

// The clipboard's text (GBK), "" when it holds none.
inline std::string clipboard()
{
    char *text = nullptr;
    int available = 0;
    ClipboardGetText(&text, &available);
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// The whole text of a string, text box or text message.
inline std::string ctrlText(int panel, int control)
{
    std::vector<char> text(100000, '\0');
    GetCtrlValStr(panel, control, text.data(), text.size());
    return text.data();
}

}  // namespace wizard_test

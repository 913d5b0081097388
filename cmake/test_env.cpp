// Every test program runs headless, whether started by ctest or by hand.
#include <cstdlib>

namespace {
const int headless = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    return 0;
}();
}

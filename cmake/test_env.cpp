// Every test program runs headless, whether started by ctest or by hand.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The embedded browser's engine keeps threads of its own that can still be running while the
// process tears down its globals, which now and then crashed a test program after every test had
// passed. Once the results are in, the program ends without that teardown.
class EndWithoutTeardown : public ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        std::atexit([] {
            std::fflush(nullptr);
            _exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
        });
    }
};

const int headless = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EndWithoutTeardown);
    return 0;
}();

}  // namespace

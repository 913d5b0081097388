// Settings files that are no command file, through the launcher.
#include "launcher_fixture.h"

#include <chrono>
#include <cstdio>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// In a child with a ceiling on time and memory: 0 when the launcher tells `says` alone, at once,
// in little memory, and started no build.
class BoundedLauncher : public Launcher {
protected:
    [[noreturn]] void launchAndExit(const std::string &says)
    {
        const rlimit memory{2L << 30, 2L << 30};
        setrlimit(RLIMIT_AS, &memory);
        alarm(20);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        rt_test::answerMessageBox(IDOK);
        runLauncher();
        const auto took = std::chrono::steady_clock::now() - start;
        getrusage(RUSAGE_SELF, &after);
        const auto boxes = shown("MessageBoxA");
        const bool ok = boxes.size() == 1 && boxes[0].text == says && !fs::exists("started") &&
                        took < std::chrono::seconds(5) && after.ru_maxrss - before.ru_maxrss < 64 * 1024;
        std::fprintf(stderr, "%s\n", boxes.empty() ? "no message" : boxes[0].text.c_str());
        std::fflush(nullptr);
        std::_Exit(ok ? 0 : 1);
    }
};

// A FIFO held the launcher before its window could be left, an endless device or a huge file
// took gigabytes; now each is told at once, in a child with a ceiling on time and memory.
TEST_F(BoundedLauncher, SettingsThatAreNoCommandFileAreToldAtOnce)
{
    const fs::path settings = programDirectory() / "board_build.txt";
    const std::string too_large = "您好！开发板编译设置文件“" + settings.string() +
                                  "”超过128KB，不是一条编译命令，编译没有开始。请检查此文件！";
    struct Case { const char *what; std::string says; };
    const Case cases[] = {{"fifo", kNoHexText}, {"link to /dev/zero", kNoHexText}, {"1 GB file", too_large}};
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run-time has threads of its own
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(settings);
        if (c.says == too_large) {
            std::ofstream(settings) << "./fake_build.sh\n";
            fs::resize_file(settings, 1LL << 30);
        } else if (std::string(c.what) == "fifo") {
            ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
        } else {
            fs::create_symlink("/dev/zero", settings);
        }
        fakeBuild("touch started");
        EXPECT_EXIT(launchAndExit(c.says), ::testing::ExitedWithCode(0), "");
    }
    fs::remove(settings);
}

}  // namespace

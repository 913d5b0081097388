// The launcher's tests: each builds in a folder of its own through "./fake_build.sh" there, with
// the board's settings in a program directory of its own naming that script.
#pragma once

#include "compiler_launcher.h"

#include "runtime.h"
#include "runtime_testing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path programDirectory()
{
    char dir[MAX_PATHNAME_LEN];
    GetProjectDir(dir);
    return dir;
}

inline std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

const char kImage[] = ":0300000002003BC0\n:00000001FF\n";

// Tests side by side, and runs of the suite side by side, each write settings of their own.
class Launcher : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt_test::start();
        rt_test::usePrivateProgramDirectory();
        std::ofstream(programDirectory() / "board_build.txt") << "# the test's fake board build\n./fake_build.sh\n";
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("compiler_test_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override
    {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    void fakeBuild(const std::string &body)
    {
        std::ofstream("fake_build.sh") << "#!/bin/sh\n" << body << "\n";
        chmod("fake_build.sh", 0755);
    }
    int runLauncher()
    {
        static char name[] = "compiler";
        char *argv[] = {name, nullptr};
        int result = compiler_main(1, argv);
        rt_test::processEvents();
        return result;
    }
    std::vector<rt_test::PopupRecord> shown(const std::string &api) const
    {
        std::vector<rt_test::PopupRecord> out;
        for (auto &p : rt_test::popups())
            if (p.api == api) out.push_back(p);
        return out;
    }
    fs::path old, dir;
};

}  // namespace

// For tests of the USB tools: a current directory of the test's own holding a copy of the tool's
// resource file (the test program keeps one beside itself), as the user starts a tool in the
// folder that holds its panel. The old current directory comes back at the end.
#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

class ToolDirectory {
public:
    explicit ToolDirectory(const std::string &resourceFile)
        : saved_(std::filesystem::current_path()),
          dir_(std::filesystem::temp_directory_path() / ("usbtool_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(dir_);
        std::filesystem::copy_file(std::filesystem::read_symlink("/proc/self/exe").parent_path() / resourceFile,
                                   dir_ / resourceFile, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::current_path(dir_);
    }
    ~ToolDirectory()
    {
        std::filesystem::current_path(saved_);
        std::filesystem::remove_all(dir_);
    }
    const std::filesystem::path &path() const { return dir_; }
    // Pictures of the tools go beside the test program, in the build tree.
    static std::filesystem::path besideTestProgram(const std::string &name)
    {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
    }

private:
    std::filesystem::path saved_, dir_;
};

// Runs the board project's build as an argument list (no shell), in the current directory, with
// a time limit; only a build that succeeds and leaves "2.hex" leaves one behind.
#include "zelkor_brivale_board.h"

#include "child_process.h"
#include "fs_name.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace zelkor_board {
namespace {

namespace fs = std::filesystem;

// GBK, like every path of the system.
std::string program_directory()
{
    if (auto dir = fsname::program_dir()) return *dir;
    return ".";
}

enum class Read { ok, missing, too_large };

// The settings file like every file a user names: a regular file only (a FIFO would hold the
// launcher, a device never ends), read no further than a command can be long.
Read read_settings(const std::string &path, std::string &text)
{
    std::optional<fsname::RegularBytes> read = fsname::read_regular(path, static_cast<std::size_t>(kSettingsLimit));
    if (!read) return Read::missing;
    if (read->more) return Read::too_large;
    text = std::move(read->bytes);
    return Read::ok;
}

void remove_hex()
{
    std::error_code ignored;
    fs::remove(kHexFile, ignored);
}

std::string settings_problem;

// Calls use(line, number) for each argument line of the settings text, numbered from 1 among all
// lines; stops when use returns false.
template <class Use>
void for_each_argument_line(const std::string &settingsText, Use use)
{
    std::istringstream lines(settingsText);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (!use(line, number)) return;
    }
}

}  // namespace

std::vector<std::string> parse_build_command(const std::string &settingsText)
{
    std::vector<std::string> args;
    for_each_argument_line(settingsText, [&](const std::string &line, int) {
        args.push_back(line);
        return true;
    });
    return args;
}

namespace {

// Whether the line is UTF-8 that holds Chinese characters (three-byte forms from U+3000 on), as a
// Linux editor writes it. Such a line often also reads as GBK, as other characters; GBK text
// itself almost never forms UTF-8 of that kind.
bool chinese_utf8(const std::string &line)
{
    bool chinese = false;
    for (std::size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > line.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return false;
        if (length == 3 && c >= 0xE3 && c <= 0xE9) chinese = true;
        i += length;
    }
    return chinese;
}

}  // namespace

int first_line_not_gbk(const std::string &settingsText)
{
    int found = 0;
    for_each_argument_line(settingsText, [&](const std::string &line, int number) {
        if (!fsname::text_to_fs(line) || chinese_utf8(line)) found = number;
        return found == 0;
    });
    return found;
}

std::string last_settings_problem() { return settings_problem; }

Result build_board_project(const std::string &settingsPath, std::chrono::milliseconds limit)
{
    remove_hex();  // a HEX image of an earlier build must not pass for this one
    settings_problem.clear();
    std::string text;
    switch (read_settings(settingsPath, text)) {
    case Read::missing: return kNoSetting;
    case Read::too_large:
        settings_problem = "您好！开发板编译设置文件“" + settingsPath + "”超过" +
                           std::to_string(kSettingsLimit / 1024) + "KB，不是一条编译命令，编译没有开始。请检查此文件！";
        return kTooLarge;
    case Read::ok: break;
    }
    if (int line = first_line_not_gbk(text); line > 0) {
        settings_problem = "您好！开发板编译设置文件“" + settingsPath + "”第" + std::to_string(line) +
                           "行不是GBK编码的文字，编译没有开始。请用GBK编码保存此文件后再试！";
        return kNotGbk;
    }
    std::vector<std::string> args = parse_build_command(text);
    if (args.empty()) return kNoSetting;
    // The program is looked up in PATH when it has no "/".
    args[0] = brivale::proc::find_program(args[0]);
    if (args[0].empty()) return kCannotStart;
    std::fflush(nullptr);
    // Through the one runner of outside programs: a group of its own that goes with the launcher,
    // the limit, and nothing left running once the command has ended.
    const brivale::proc::RunResult run = brivale::proc::run_program_showing_output(args, "", limit.count());
    if (!run.started) return kCannotStart;
    if (run.timed_out) {
        remove_hex();
        return kTimedOut;
    }
    if (run.exit_code != 0) {
        remove_hex();
        return kFailed;
    }
    std::error_code error;
    return fs::is_regular_file(kHexFile, error) ? kBuilt : kNoHex;
}

}  // namespace zelkor_board

extern "C" int Zelkor_arm_board(void)
{
    using namespace zelkor_board;
    return build_board_project(program_directory() + "/" + kSettingsFile, kTimeLimit);
}

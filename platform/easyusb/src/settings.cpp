/*
 * Turns the text of the settings file into a Settings value. Each line loses its comment and outer
 * blanks and is split at the first equals sign; its number then goes to apply, which checks the
 * range for that name before it stores anything. A refused line therefore leaves the value as it
 * was, and reading goes on with the next line.
 */
#include "easyusb_device.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>

#include <unistd.h>

namespace easyusb {
namespace {

std::string_view trim(std::string_view s)
{
    // The carriage return counts as a blank, so lines ending in CR LF read the same as lines
    // ending in LF.
    const char *blanks = " \t\r";
    auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool parseNumber(std::string_view text, long &value)
{
    int base = 10;
    // A bare "0x" is not longer than two characters, so it stays decimal, stops at the x and is
    // refused by the end check.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The whole text must be used up: "12ab" stops after 12 and is refused, as is a number too
    // large for long.
    return ec == std::errc() && end == text.data() + text.size();
}

// A pipe's endpoint must point the pipe's way and must not be the control endpoint.
bool endpointFits(int pipe, long value)
{
    // 0x92 & 0x70 is 0x10, so it is refused. 0x86 passes, and with bit 7 set it fits pipes 0 and 2
    // only.
    if (value < 0 || value > 0xFF || (value & 0x0F) == 0 || (value & 0x70) != 0) return false;
    return ((value & 0x80) != 0) == pipeIsInput(pipe);
}

// Returns the problem with the setting, "" when it was taken.
std::string apply(Settings &s, std::string_view name, long value)
{
    if (name == "vendor_id" || name == "product_id") {
        if (value < 0 || value > 0xFFFF) return "out of range 0 to 0xFFFF";
        (name == "vendor_id" ? s.vendor_id : s.product_id) = static_cast<std::uint16_t>(value);
        return "";
    }
    if (name == "interface") {
        if (value < 0 || value > 255) return "out of range 0 to 255";
        s.interface_number = static_cast<int>(value);
        return "";
    }
    // The digit check also keeps the index inside pipe_endpoint: "pipe3" gives 3, while "pipe4"
    // falls through to the unknown setting.
    if (name.size() == 5 && name.starts_with("pipe") && name[4] >= '0' && name[4] < '0' + kPipeCount) {
        int pipe = name[4] - '0';
        if (!endpointFits(pipe, value))
            return pipeIsInput(pipe) ? "needs an IN endpoint (0x81 to 0x8F)" : "needs an OUT endpoint (0x01 to 0x0F)";
        s.pipe_endpoint[pipe] = static_cast<std::uint8_t>(value);
        return "";
    }
    return "unknown setting";
}

}  // namespace

// A name given twice ends up with its last accepted value.
Settings parseSettings(const std::string &text, std::vector<std::string> *problems)
{
    Settings s;
    std::istringstream in(text);
    std::string raw;
    for (int lineNo = 1; std::getline(in, raw); ++lineNo) {
        std::string_view line = raw;
        // Without a "#", find returns npos and substr keeps the whole line.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        auto eq = line.find('=');
        std::string problem;
        long value = 0;
        if (eq == std::string_view::npos) problem = "expected name = value";
        else if (!parseNumber(trim(line.substr(eq + 1)), value)) problem = "not a number";
        else problem = apply(s, trim(line.substr(0, eq)), value);
        if (!problem.empty() && problems)
            problems->push_back("line " + std::to_string(lineNo) + ": " + problem + ": " + std::string(line));
    }
    return s;
}

Settings loadSettings(const std::string &path, std::vector<std::string> *problems)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return Settings{};
    std::ostringstream text;
    text << in.rdbuf();
    return parseSettings(text.str(), problems);
}

std::string settingsFilePath()
{
    char exe[4096];
    // readlink writes no terminator, so the string is built from the returned length. If it fails,
    // the folder stays ".".
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    std::string dir = ".";
    if (n > 0) {
        std::string path(exe, static_cast<std::size_t>(n));
        auto slash = path.rfind('/');
        // A program directly in the root folder has its slash at 0, which gives an empty dir and
        // the path "/easyusb214x.conf".
        if (slash != std::string::npos) dir = path.substr(0, slash);
    }
    return dir + "/easyusb214x.conf";
}

}  // namespace easyusb

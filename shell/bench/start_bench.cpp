// Start-up cost of the main program: starts brivale headless on a copy of the program directory
// with a small project handed over (as a second instance gets it), and prints the time until its
// first window is shown and, after the settling time (or once that window is up, if later), the
// resident memory of all its processes (brivale, the web engine's helpers and anything started
// from the program directory).
//
//   brivale_start_bench [--runs N] [--settle SECONDS] [--address BASE-URL] [--blocks N]
//
// --address sets the portal base address in the settings, so the banner fetches pages.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ini.h"
#include "ini_access.h"
#include "project_file.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    int runs = 3;
    double settle = 5.0;
    std::string address;
    int blocks = 6;
};

struct Process {
    pid_t pid;
    std::string name;
    long rss_kb;
    long pss_kb;
};

struct Run {
    double first_window = -1;  // seconds, negative when no window was shown
    std::vector<Process> processes;
    long rss_kb() const
    {
        long sum = 0;
        for (auto &p : processes) sum += p.rss_kb;
        return sum;
    }
    long pss_kb() const
    {
        long sum = 0;
        for (auto &p : processes) sum += p.pss_kb;
        return sum;
    }
};

long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string read_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number after `key` in a /proc status-like text, in kB; 0 when missing.
long field_kb(const std::string &text, const std::string &key)
{
    auto at = text.find("\n" + key);
    if (at == std::string::npos) return 0;
    return std::atol(text.c_str() + at + key.size() + 1);
}

void put(IniText store, const std::string &section, const char *item, const std::string &value)
{
    Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item, value.c_str());
}

// A project of a few ordinary blocks: initialisation, then pairs of IF start and end.
void write_project(const fs::path &path, int blocks)
{
    IniText store = Ini_New(1);
    for (int i = 0; i < blocks; ++i) {
        std::string section = std::to_string(zelkor_block_section(i));
        const char *no = i == 0 ? "1" : (i % 2 ? "13" : "14");
        put(store, section, "zelkor_control_type", "235");
        put(store, section, "zelkor_control_name", "block");
        put(store, section, "zelkor_control_ID", std::to_string(16 + i));
        put(store, section, "zelkor_control_NO", no);
        put(store, section, "zelkor_user_explain_textbox", "");
    }
    put(store, "zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", std::to_string(blocks));
    Zelkor_SetFileSystemVersion(store);
    Ini_WriteToFile(store, path.c_str());
    Ini_Dispose(store);
}

// The hand-off entry, and the portal address when one is given, in the copy's settings file.
void prepare_settings(const fs::path &settings, const fs::path &project, const std::string &address)
{
    IniText store = Ini_New(1);
    Ini_ReadFromFile(store, settings.c_str());
    put(store, "zelkor_section_file_open", "zelkor_key_file_open", project.string());
    if (!address.empty()) put(store, "zelkor_portal_settings", "zelkor_portal_base_address", address);
    Ini_WriteToFile(store, settings.c_str());
    Ini_Dispose(store);
}

// brivale and its descendants, and whatever runs from the program directory copy (the updater,
// which is started detached).
std::vector<Process> processes_of(pid_t root, const fs::path &program_dir)
{
    std::map<pid_t, pid_t> parent;
    std::map<pid_t, std::string> name;
    for (auto &entry : fs::directory_iterator("/proc")) {
        std::string dir = entry.path().filename();
        if (dir.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = read_text(entry.path() / "stat");
        auto open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        pid_t pid = std::atoi(dir.c_str());
        name[pid] = stat.substr(open + 1, close - open - 1);
        char state = 0;
        int ppid = 0;
        std::sscanf(stat.c_str() + close + 2, "%c %d", &state, &ppid);
        parent[pid] = ppid;
    }
    std::vector<Process> found;
    for (auto &[pid, ppid] : parent) {
        bool ours = false;
        for (pid_t p = pid; p > 1 && !ours; p = parent.count(p) ? parent[p] : 0) ours = p == root;
        std::error_code error;
        fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", error);
        if (!error && exe.string().rfind(program_dir.string() + "/", 0) == 0) ours = true;
        if (!ours) continue;
        fs::path dir = fs::path("/proc") / std::to_string(pid);
        std::string status = read_text(dir / "status");
        if (status.find("\nState:\tZ") != std::string::npos) continue;
        found.push_back({pid, name[pid], field_kb(status, "VmRSS:"), field_kb("\n" + read_text(dir / "smaps_rollup"), "Pss:")});
    }
    return found;
}

Run run_once(const fs::path &bin, const Options &options)
{
    fs::path copy = fs::temp_directory_path() / ("brivale_start_bench_" + std::to_string(::getpid()));
    fs::remove_all(copy);
    fs::copy(bin, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::path project = copy / "bench.vlx";
    write_project(project, options.blocks);
    prepare_settings(copy / "zelkor.dat", project, options.address);
    fs::path probe = copy / "first_window.txt";

    Run run;
    long long start = monotonic_ns();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(copy.c_str()) != 0) _exit(127);
        // The program's own chatter (Qt's and the engine's) would bury the figures.
        int quiet = ::open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        setenv("LD_PRELOAD", (bin / "libbrivale_start_probe.so").c_str(), 1);
        setenv("BRIVALE_START_PROBE", probe.c_str(), 1);
        std::string program = (copy / "brivale").string();
        execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    long long settle_end = start + static_cast<long long>(options.settle * 1e9);
    while (monotonic_ns() < settle_end) usleep(20000);
    // A loaded machine can take longer than that to show the first window: the figures are then
    // taken once it is up (within a minute), not reported as a failed start.
    const long long give_up = start + 60'000'000'000LL;
    while (read_text(probe).empty() && monotonic_ns() < give_up) usleep(20000);
    run.processes = processes_of(child, copy);
    std::string shown = read_text(probe);
    if (!shown.empty()) run.first_window = (std::atoll(shown.c_str()) - start) / 1e9;

    for (auto &p : run.processes) ::kill(p.pid, SIGKILL);
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    fs::remove_all(copy);
    return run;
}

void print_run(int number, const Run &run)
{
    std::printf("run %d: first window %.3f s; resident %.1f MB (proportional %.1f MB) in %zu processes:", number,
                run.first_window, run.rss_kb() / 1024.0, run.pss_kb() / 1024.0, run.processes.size());
    for (auto &p : run.processes) std::printf(" %s %.1f", p.name.c_str(), p.rss_kb / 1024.0);
    std::printf("\n");
}

template <class T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        bool has_value = i + 1 < argc;
        if (arg == "--runs" && has_value) options.runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--settle" && has_value) options.settle = std::atof(argv[++i]);
        else if (arg == "--address" && has_value) options.address = argv[++i];
        else if (arg == "--blocks" && has_value) options.blocks = std::max(0, std::atoi(argv[++i]));
        else return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--runs N] [--settle SECONDS] [--address BASE-URL] [--blocks N]\n", argv[0]);
        return 2;
    }
    fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    if (!fs::exists(bin / "brivale")) {
        std::fprintf(stderr, "no brivale beside %s\n", bin.c_str());
        return 1;
    }
    std::printf("brivale headless, %d-block project handed over, %s, measured %.1f s after start\n", options.blocks,
                options.address.empty() ? "no web address" : ("web address " + options.address).c_str(), options.settle);
    std::vector<double> windows, resident;
    for (int i = 1; i <= options.runs; ++i) {
        Run run = run_once(bin, options);
        print_run(i, run);
        if (run.first_window < 0) {
            std::fprintf(stderr, "brivale showed no window within a minute\n");
            return 1;
        }
        windows.push_back(run.first_window);
        resident.push_back(run.rss_kb() / 1024.0);
    }
    std::printf("median: first window %.3f s, resident %.1f MB\n", median(windows), median(resident));
    return 0;
}

// Helpers shared by the store tests: an owning store, a scratch folder, reads of values and names.
#pragma once
#include "ini.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace store_test {

namespace fs = std::filesystem;

struct Store {
    IniText h;
    explicit Store(int sorting = 1) : h(Ini_New(sorting)) {}
    explicit Store(IniText given) : h(given) {}
    Store(const Store &) = delete;
    ~Store() { Ini_Dispose(h); }
    operator IniText() const { return h; }
};

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/store-test-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (auto &e : fs::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path path_;
};

inline std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void spit(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The decoded value, or "<rc N:buffer>" when the item was not found.
inline std::string get(IniText s, const char *sec, const char *item, int size = 4000)
{
    std::vector<char> buf(static_cast<size_t>(size) + 1, 'Z');
    int rc = Ini_GetStringIntoBuffer(s, sec, item, buf.data(), size);
    return rc == 1 ? std::string(buf.data()) : "<rc " + std::to_string(rc) + ":" + buf.data() + ">";
}

inline int collect_line(void *data, const char *line)
{
    static_cast<std::string *>(data)->append(line).append("\r\n");
    return 0;
}

// What the generic writer writes, lines ended by CR LF.
inline std::string written(IniText s)
{
    std::string out;
    if (Ini_WriteGeneric(s, collect_line, &out) != 0)
        out = "<refused>";
    return out;
}

inline std::string raw(IniText s, const char *sec, const char *item)
{
    char *p = nullptr;
    return Ini_GetPointerToRawString(s, sec, item, &p) == 1 ? std::string(p) : std::string("<missing>");
}

inline std::vector<std::string> section_names(IniText s)
{
    std::vector<std::string> names;
    for (int i = 1; i <= Ini_NumberOfSections(s); ++i) {
        char *n;
        Ini_NthSectionName(s, i, &n);
        names.emplace_back(n);
    }
    return names;
}

inline std::vector<std::string> item_names(IniText s, const char *sec)
{
    std::vector<std::string> names;
    for (int i = 1; i <= Ini_NumberOfItems(s, sec); ++i) {
        char *n;
        Ini_NthItemName(s, sec, i, &n);
        names.emplace_back(n);
    }
    return names;
}

}  // namespace store_test

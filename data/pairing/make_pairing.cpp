// Builds the pairing table file from a UTF-8 list of start and end labels (one pair a line, tab
// between them, "#" starts a comment line): items "Zelkor_Current_Paring_1" .. n and their count,
// GBK text, written through the access layer.
// Usage: make_pairing <paring.dat> <pairs.list>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fs_name.h"
#include "ini.h"
#include "ini_access.h"

namespace {

// The list is UTF-8 like the file system's names: the same strict turn into GBK.
bool to_gbk(const std::string &utf8, std::string &gbk) {
  auto held = fsname::from_fs(utf8);
  if (held) gbk = *held;
  return held.has_value();
}

bool put(IniText store, const std::string &item, const std::string &value) {
  return Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, "Zelkor_Structure_Paring",
                        item.c_str(), value.c_str()) == 0;
}

}  // namespace

int main(int argc, char *argv[]) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_pairing <paring.dat> <pairs.list>\n");
    return 2;
  }
  std::ifstream list(argv[2]);  // the build's own name, as the system gave it
  if (!list) {
    std::fprintf(stderr, "make_pairing: cannot read %s\n", argv[2]);
    return 1;
  }
  IniText store = Ini_New(1);
  int count = 0, line_number = 0;
  for (std::string line; std::getline(list, line);) {
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    std::string start, end;
    if (tab == std::string::npos || line.find('\t', tab + 1) != std::string::npos ||
        !to_gbk(line.substr(0, tab), start) || !to_gbk(line.substr(tab + 1), end) || start.empty() || end.empty() ||
        !put(store, "Zelkor_Current_Paring_" + std::to_string(count + 1), start) ||
        !put(store, "Zelkor_Current_Paring_" + std::to_string(count + 2), end)) {
      std::fprintf(stderr, "%s:%d: not a start and end label separated by one tab\n", argv[2], line_number);
      Ini_Dispose(store);
      return 1;
    }
    count += 2;
  }
  put(store, "Zelkor_Current_Paring_Numbers", std::to_string(count));
  const auto target = fsname::from_arg(argv[1]);  // the store takes GBK paths
  const int written = target ? Ini_WriteToFile(store, target->c_str()) : -1;
  Ini_Dispose(store);
  if (written < 0) {
    std::fprintf(stderr, "make_pairing: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

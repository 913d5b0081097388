// Builds the pairing table file from a UTF-8 list of start and end labels (one pair a line, tab
// between them, "#" starts a comment line): items "Zelkor_Current_Paring_1" .. n and their count,
// GBK text, written through the access layer.
// Usage: make_pairing <paring.dat> <pairs.list>
#include <iconv.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ini.h"
#include "ini_access.h"

namespace {

bool to_gbk(const std::string &utf8, std::string &gbk) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string in = utf8;
  std::vector<char> out(in.size() * 2 + 1);
  char *from = in.data(), *to = out.data();
  std::size_t left = in.size(), room = out.size();
  const bool ok = iconv(cd, &from, &left, &to, &room) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  if (ok) gbk.assign(out.data(), to);
  return ok;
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
  std::ifstream list(argv[2]);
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
  const int written = Ini_WriteToFile(store, argv[1]);
  Ini_Dispose(store);
  if (written < 0) {
    std::fprintf(stderr, "make_pairing: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

// Build-time tool: writes the settings store "zelkor.dat" that ships beside the programs: the
// compiler settings pointing at the installed sdcc, and the C templates of generation.
//   make_settings <output> <sdcc path> <templates folder>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fs_name.h"
#include "ini.h"
#include "ini_access.h"

namespace {

// Template section names and the files that hold their texts.
const char* const kSections[] = {"-1", "0", "1", "3", "4", "8", "9", "10"};

bool read_file(const std::string& path, std::string& text) {
  std::ifstream f(fsname::path(path), std::ios::binary);
  if (!f) return false;
  std::stringstream ss;
  ss << f.rdbuf();
  text = ss.str();
  return true;
}

bool put(IniText store, const char* section, const char* item, const std::string& value) {
  if (Zelkor_key_Ini(store, ini_shift_0, ini_shift_1, "", &ini_write_status, section, item,
                     value.c_str()) != 0) {
    std::fprintf(stderr, "make_settings: cannot store [%s] %s\n", section, item);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_settings <output> <sdcc path> <templates folder>\n");
    return 2;
  }
  // Paths in GBK, like every text of the system (the compiler path is stored).
  std::string arg[4];
  for (int i = 1; i < 4; ++i) {
    auto held = fsname::from_arg(argv[i]);
    if (!held) {
      std::fprintf(stderr, "make_settings: %s holds characters outside GBK\n", argv[i]);
      return 2;
    }
    arg[i] = *held;
  }
  IniText store = Ini_New(0);
  bool ok = put(store, "keil", "keil_directory", arg[2]) &&
            put(store, "keil", "zelkor_compiler_type", "0") &&
            put(store, "keil", "zelkor_mainfile_name", "main.c");
  for (const char* section : kSections) {
    std::string text;
    const std::string file = arg[3] + "/section_" + section + ".c";
    if (!read_file(file, text)) {
      std::fprintf(stderr, "make_settings: cannot read %s\n", file.c_str());
      ok = false;
      break;
    }
    ok = ok && put(store, section, "zelkor_control_name", text);
  }
  // write beside, then rename: a half-written store must never be shipped
  const std::string tmp = arg[1] + ".tmp";
  if (ok && Ini_WriteToFile(store, tmp.c_str()) < 0) {
    std::fprintf(stderr, "make_settings: cannot write %s\n", tmp.c_str());
    ok = false;
  }
  Ini_Dispose(store);
  if (ok && fsname::rename(tmp, arg[1]) != 0) {
    std::perror("make_settings");
    ok = false;
  }
  return ok ? 0 : 1;
}

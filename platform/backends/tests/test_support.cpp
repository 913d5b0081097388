#include "test_support.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "backends.h"

namespace fs = std::filesystem;

namespace brivale::testing {

TempFolder::TempFolder() {
  std::string tmpl = (fs::temp_directory_path() / "brivale-be-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& bytes, bool executable) {
  std::ofstream(path, std::ios::binary) << bytes;
  if (executable)
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

bool file_exists(const std::string& path) { return fs::exists(path); }

long long monotonic_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

BuildOutcome build(const std::string& c_text, const std::string& hex_path,
                   const std::string& compiler) {
  std::vector<char> msg(10000, '\0');
  BuildOutcome o;
  o.result = Zelkor_genarate_code(compiler.c_str(), c_text.c_str(), hex_path.c_str(), &o.status,
                                  msg.data(), static_cast<int>(msg.size()));
  o.message = msg.data();
  return o;
}

}  // namespace brivale::testing

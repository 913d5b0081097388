// Small helpers the back-end tests share: a private folder, files, and a build through the
// 8051 back end.
#pragma once

#include <string>

namespace brivale::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes, bool executable = false);
bool file_exists(const std::string& path);
long long monotonic_ms();

struct BuildOutcome {
  int result = 1;
  int status = 1;
  std::string message;
};

// Runs the 8051 back end with the installed sdcc.
BuildOutcome build(const std::string& c_text, const std::string& hex_path,
                   const std::string& compiler = "");

}  // namespace brivale::testing

// Stores that the generation tests build through the access layer, and the folder they live in.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codegen/generation.h"
#include "ini.h"
#include "ini_access.h"

namespace cg_test {

namespace fs = std::filesystem;

class Store {
 public:
  Store() : h_(Ini_New(1)) {}
  Store(const Store&) = delete;
  Store(Store&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  ~Store() { Ini_Dispose(h_); }
  IniText get() const { return h_; }

  void put(const std::string& section, const std::string& item, const std::string& value) {
    Zelkor_key_Ini(h_, ini_shift_0, ini_shift_1, "", &ini_write_status, section.c_str(), item.c_str(),
                   value.c_str());
  }
  // An item as a hand-edited file may hold it: past the layer's own size limits.
  void put_unchecked(const std::string& section, const std::string& item, const std::string& value);
  void write(const std::string& path) const { Ini_WriteToFile(h_, path.c_str()); }

 private:
  IniText h_;
};

// One block: its type number text, P1.. and further items.
struct B {
  std::string type;
  std::vector<std::string> p;
  std::vector<std::pair<std::string, std::string>> extra = {};
};

// Blocks in column order (sections 130, 210, ...), their count, and the system-initialisation
// choice (none: the item is absent).
Store project(const std::vector<B>& blocks, std::optional<std::string> choice = "1");

// Template sections of the settings store.
Store settings(const std::map<std::string, std::string>& templates);

// Sections of a library file, each a list of items.
Store library(const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& sections);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  std::string path(const std::string& name = "") const { return name.empty() ? dir_.string() : (dir_ / name).string(); }

 private:
  fs::path dir_;
};

// Markers for the templates, so that each one is seen in the C text.
std::map<std::string, std::string> marker_templates();

// The joined C text for given area contents, as the join lays them out.
std::string c_text(const std::string& globals, const std::string& functions, const std::string& head,
                   const std::string& locals, const std::string& timers, const std::string& body);

codegen::Generation generate(const Store& project, const Store& settings, const std::string& program_dir = "/nonexistent");

}  // namespace cg_test

#include "codegen_test_util.h"
#include "project_file.h"

#include <cstdlib>

namespace cg_test {

namespace {
std::string shifted(std::string text, unsigned char shift) {
  for (char& c : text) c = static_cast<char>(static_cast<unsigned char>(c) + shift);
  return text;
}
}  // namespace

void Store::put_unchecked(const std::string& section, const std::string& item, const std::string& value) {
  Ini_PutString(h_, shifted(section, ini_shift_1).c_str(), shifted(item, ini_shift_1).c_str(),
                shifted(value, ini_shift_1).c_str());
}

Store project(const std::vector<B>& blocks, std::optional<std::string> choice) {
  Store store;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::string section = std::to_string(zelkor_block_section(i));
    store.put(section, "zelkor_control_NO", blocks[i].type);
    for (std::size_t n = 0; n < blocks[i].p.size(); ++n)
      store.put(section, "zelkor_parameter_" + std::to_string(n + 1), blocks[i].p[n]);
    for (const auto& [item, value] : blocks[i].extra) store.put(section, item, value);
  }
  store.put("zelkor_ctrl_numbers_section", "zelkor_ctrl_numbers_key", std::to_string(blocks.size()));
  if (choice) store.put("zelkor_init_config_programme_source", "zelkor_parameter_1", *choice);
  return store;
}

Store settings(const std::map<std::string, std::string>& templates) {
  Store store;
  for (const auto& [section, text] : templates) store.put(section, "zelkor_control_name", text);
  return store;
}

Store library(const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& sections) {
  Store store;
  for (const auto& [section, items] : sections)
    for (const auto& [item, value] : items) store.put(section, item, value);
  return store;
}

TempDir::TempDir() {
  char pattern[] = "/tmp/codegen-test-XXXXXX";
  dir_ = mkdtemp(pattern);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::map<std::string, std::string> marker_templates() {
  return {{"-1", "<globals>"}, {"0", "<functions>"}, {"1", "<main>"},  {"3", "<serial>"},
          {"4", "<timer>"},    {"8", "<ad>"},        {"9", "get_ad("}, {"10", "=get_t();"}};
}

std::string c_text(const std::string& globals, const std::string& functions, const std::string& head,
                   const std::string& locals, const std::string& timers, const std::string& body) {
  return globals + functions + head + locals + timers + body + "\n\n}\n";
}

codegen::Generation generate(const Store& project, const Store& settings, const std::string& program_dir) {
  return codegen::generate_c({project.get(), settings.get(), program_dir});
}

}  // namespace cg_test

// The built zelkor.dat holds the template files byte for byte and compiler settings that build
// a program at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends.h"
#include "ini.h"
#include "ini_access.h"

namespace {

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class SettingsStore : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = Ini_New(1);
    ASSERT_GE(Ini_ReadFromFile(store_, BRIVALE_SETTINGS_FILE), 0) << BRIVALE_SETTINGS_FILE;
  }
  void TearDown() override { Ini_Dispose(store_); }

  std::string item(const char* section, const char* name) {
    std::vector<char> buf(ZELKOR_VALUE_SIZE, '\0');
    int found = 0;
    Zelkor_read_file_Ini(store_, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", section,
                         name, &found, buf.data(), static_cast<int>(buf.size()));
    EXPECT_EQ(found, 1) << "[" << section << "] " << name;
    return buf.data();
  }

  IniText store_ = nullptr;
};

TEST_F(SettingsStore, HoldsEveryTemplateByteForByte) {
  for (const char* section : {"-1", "0", "1", "3", "4", "8", "9", "10"}) {
    std::string file = read_file(std::string(BRIVALE_TEMPLATES_DIR) + "/section_" + section + ".c");
    ASSERT_FALSE(file.empty()) << section;
    EXPECT_EQ(item(section, "zelkor_control_name"), file) << "section " << section;
  }
}

TEST_F(SettingsStore, CompilerSettingsBuildAProgramAtOnce) {
  const std::string compiler = item("keil", "keil_directory");
  EXPECT_EQ(item("keil", "zelkor_compiler_type"), "0");
  EXPECT_EQ(item("keil", "zelkor_mainfile_name"), "main.c");
  std::ifstream exists(compiler);
  EXPECT_TRUE(exists.good()) << compiler;  // generation checks the path exists first

  // the empty project with the standard start-up: templates "-1", "0", "1", then main's end
  const std::string c_text = item("-1", "zelkor_control_name") + item("0", "zelkor_control_name") +
                             item("1", "zelkor_control_name") + "\n" + "\n" +
                             item("3", "zelkor_control_name") + "\n" + "\n\n}\n";
  std::string tmpl = ::testing::TempDir() + "brivale-settings-test-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const std::string hex = std::string(tmpl) + "/zelkor.hex";
  std::vector<char> msg(10000, '\0');
  int status = 1;
  int r = Zelkor_genarate_code(compiler.c_str(), c_text.c_str(), hex.c_str(), &status, msg.data(),
                               static_cast<int>(msg.size()));
  EXPECT_EQ(r, 0) << msg.data();
  EXPECT_FALSE(read_file(hex).empty());
  std::remove(hex.c_str());
  ::rmdir(tmpl.c_str());
}

}  // namespace

// The shipped pairing file pairs every built-in structure start, by the label the program list
// gives it, with the end of the same structure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "blocks/block_types.h"
#include "column_text.h"
#include "ini.h"
#include "ini_access.h"

namespace {

std::string read_item(IniText store, const std::string &item, bool *found = nullptr) {
  char value[500] = "";
  int got = 0;
  Zelkor_read_file_Ini(store, ini_shift_0, ini_shift_1, ini_shift_2, ini_shift_3, "", "Zelkor_Structure_Paring",
                       item.c_str(), &got, value, sizeof value);
  if (found) *found = got == 1;
  return value;
}

std::string list_label(int type) {
  column::ListBlock block;
  block.no = std::to_string(type);
  return column::list_line_label(block);
}

class PairingFile : public ::testing::Test {
 protected:
  void SetUp() override {
    store = Ini_New(1);
    ASSERT_GE(Ini_ReadFromFile(store, BRIVALE_PAIRING_FILE), 0);
  }
  void TearDown() override { Ini_Dispose(store); }
  IniText store = nullptr;
};

TEST_F(PairingFile, EveryBuiltInStructureStartIsPairedWithItsOwnEnd) {
  const int count = std::stoi(read_item(store, "Zelkor_Current_Paring_Numbers"));
  std::map<std::string, std::string> pairs;
  for (int k = 1; k <= count; k += 2) {
    bool start_found = false, end_found = false;
    const std::string start = read_item(store, "Zelkor_Current_Paring_" + std::to_string(k), &start_found);
    const std::string end = read_item(store, "Zelkor_Current_Paring_" + std::to_string(k + 1), &end_found);
    ASSERT_TRUE(start_found && end_found) << "item " << k;
    EXPECT_TRUE(pairs.emplace(start, end).second) << "start listed twice: item " << k;
  }
  int structures = 0;
  for (const blocks::BlockType &start : blocks::block_types()) {
    if (start.role != blocks::BlockRole::structure_start || start.number == blocks::library_block_type) continue;
    ++structures;
    for (const blocks::BlockType &end : blocks::block_types())
      if (end.role == blocks::BlockRole::structure_end && end.structure == start.structure &&
          end.number != blocks::library_block_type) {
        ASSERT_TRUE(pairs.count(list_label(start.number))) << "type " << start.number;
        EXPECT_EQ(pairs[list_label(start.number)], list_label(end.number)) << "type " << start.number;
      }
  }
  EXPECT_EQ(static_cast<int>(pairs.size()), structures);
}

TEST_F(PairingFile, NoLabelIsReadableInTheFile) {
  std::ifstream in(BRIVALE_PAIRING_FILE, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("Zelkor_Current_Paring"), std::string::npos);
  EXPECT_EQ(bytes.find(list_label(13)), std::string::npos);
}

TEST(MakePairing, ALineWithoutOneTabIsRefusedAndNothingIsWritten) {
  const auto folder = std::filesystem::temp_directory_path() / ("make_pairing_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  for (const char *bad : {"IF结构开始 IF结构结束\n", "a\tb\tc\n", "\tb\n"}) {
    std::ofstream(folder / "bad.list") << "# pairs\n" << bad;
    const auto output = folder / "out.dat";
    const std::string command = std::string(MAKE_PAIRING) + " " + output.string() + " " +
                                (folder / "bad.list").string() + " 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << bad;
    EXPECT_FALSE(std::filesystem::exists(output)) << bad;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

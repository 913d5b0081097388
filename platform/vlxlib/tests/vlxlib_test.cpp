/*
 * Runs the library lister on a scratch folder per test and checks the index it leaves. Tests put
 * empty files below userlib with touch(), call list(), then decode the written file through
 * index(), so the shifts passed in must match what read_index expects.
 */
#include "vlxlib.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "ini_access.h"
#include "library/files/library_file.h"

namespace {
namespace fs = std::filesystem;

class Lister : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "vlxlib-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable buffer.
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  void touch(const fs::path& rel) {
    fs::create_directories((dir_ / "userlib" / rel).parent_path());
    std::ofstream(dir_ / "userlib" / rel) << "";
  }
  int list() {
    // The way the library panel calls it: "\" joins, trailing separator on the folder.
    const std::string folder = dir_.string() + "\\userlib\\";
    // index() opens this same file with "/", so the lister has to convert the "\" before writing.
    const std::string index = dir_.string() + "\\zelkor_userlib.dat";
    return Zelkor_list_directory(ini_shift_0, ini_shift_1, folder.c_str(), index.c_str());
  }
  std::vector<std::string> index() { return library::read_index((dir_ / "zelkor_userlib.dat").string()); }
  fs::path dir_;
};

TEST_F(Lister, IndexListsEveryLibraryFileAndForgetsRemovedOnes) {
  touch("b.vlxlib");
  touch("sub/a.vlxlib");
  touch("readme.txt");
  ASSERT_EQ(list(), 0);
  // The vectors compare in order: b.vlxlib comes before the nested file, and readme.txt is left
  // out.
  EXPECT_EQ(index(), (std::vector<std::string>{"\\b.vlxlib", "\\sub\\a.vlxlib"}));
  EXPECT_EQ(*library::library_path(dir_.string(), index()[1]), (dir_ / "userlib/sub/a.vlxlib").string());

  fs::remove(dir_ / "userlib" / "b.vlxlib");
  ASSERT_EQ(list(), 0);
  EXPECT_EQ(index(), (std::vector<std::string>{"\\sub\\a.vlxlib"}));
}

TEST_F(Lister, MissingFolderGivesAnEmptyIndexFile) {
  // No touch() ran, so userlib does not exist here.
  ASSERT_EQ(list(), 0);
  EXPECT_TRUE(fs::exists(dir_ / "zelkor_userlib.dat"));
  EXPECT_TRUE(index().empty());
}

TEST_F(Lister, UnwritableIndexIsReported) {
  touch("a.vlxlib");
  const std::string folder = (dir_ / "userlib").string();
  const std::string index = (dir_ / "no" / "such" / "zelkor_userlib.dat").string();
  EXPECT_EQ(Zelkor_list_directory(ini_shift_0, ini_shift_1, folder.c_str(), index.c_str()), -1);
  EXPECT_EQ(Zelkor_list_directory(ini_shift_0, ini_shift_1, nullptr, index.c_str()), -1);
}

}  // namespace

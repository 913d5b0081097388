#include "library/files/library_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ini_access.h"
#include "project_file.h"

namespace {
namespace fs = std::filesystem;
using namespace library;

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = ::testing::TempDir() + "library-core-XXXXXX";
    dir_ = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string file(const std::string& name) const { return (dir_ / name).string(); }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "";
  }
  fs::path dir_;
};

TEST_F(Scratch, NewLibraryHoldsTheHeaderDefaultsOnlyAndNoPlainText) {
  LibraryStore store;
  create_header(store);
  ASSERT_TRUE(store.write(file("a.vlxlib")));

  LibraryStore back;
  ASSERT_TRUE(back.read(file("a.vlxlib")));
  const char* header_items[] = {item_count,          item_icon,          item_name,          item_tips,
                                item_code,           item_call_form,     item_returns,       item_argument_count,
                                item_function_name,  "zelkor_parameter_1", "zelkor_parameter_2", "zelkor_parameter_3",
                                "zelkor_parameter_4", "zelkor_parameter_5"};
  for (const char* item : header_items) {
    bool found = false;
    EXPECT_EQ(back.get("0", item, &found), "0") << item;
    EXPECT_TRUE(found) << item;
  }
  EXPECT_FALSE(back.has_section("1"));
  EXPECT_EQ(Ini_NumberOfSections(back.handle()), 1);

  const std::string text = slurp(file("a.vlxlib"));
  for (const char* plain : {"zelkor", "ctrl_nums", "[0]"}) EXPECT_EQ(text.find(plain), std::string::npos) << plain;
}

TEST(LibraryBlocks, AFullLibraryTakesNoFurtherBlockAndStaysReadable) {
  LibraryStore store;
  create_header(store);
  ASSERT_TRUE(store.put("0", item_count, std::to_string(ZELKOR_MAX_COUNT - 1)));
  EXPECT_EQ(add_block(store), ZELKOR_MAX_COUNT);
  EXPECT_EQ(add_block(store), 0);
  EXPECT_EQ(block_count(store), ZELKOR_MAX_COUNT);
  EXPECT_TRUE(block_count_in_range(store));
  EXPECT_FALSE(store.has_section(std::to_string(ZELKOR_MAX_COUNT + 1)));
}

TEST_F(Scratch, GbkTextsAndLongCodeRoundTripThroughTheFile) {
  LibraryStore store;
  create_header(store);
  const int j = add_block(store);
  const std::string name = "流水灯";
  std::string code;
  for (int i = 0; i < 3000; ++i) code += "P1=0x" + std::to_string(i % 10) + ";\n";
  ASSERT_TRUE(store.put(std::to_string(j), item_name, name));
  ASSERT_TRUE(store.put(std::to_string(j), item_code, code));
  ASSERT_TRUE(store.write(file("b.vlxlib")));

  LibraryStore back;
  ASSERT_TRUE(back.read(file("b.vlxlib")));
  const BlockDescription block = read_block(back, 1);
  EXPECT_EQ(block.name, name);
  EXPECT_EQ(block.code, code);
  EXPECT_EQ(slurp(file("b.vlxlib")).find(name), std::string::npos);
}

TEST_F(Scratch, MissingFileReadsEmpty) {
  LibraryStore store;
  create_header(store);
  EXPECT_FALSE(store.read(file("none.vlxlib")));
  const LibraryHeader header = read_header(store);
  EXPECT_EQ(header.count, 0);
  EXPECT_EQ(header.name, "");
  bool found = true;
  store.get("0", item_icon, &found);
  EXPECT_FALSE(found);
}

TEST(LibraryNumbers, MissingOrNonNumericCountsAsZero) {
  struct Case {
    const char* stored;  // nullptr: item absent
    int kind, disabled;
  } cases[] = {{nullptr, 0, 0}, {"", 0, 0}, {"x", 0, 0}, {"3a", 0, 0}, {"0", 0, 0}, {"1", 1, 1}, {"3", 3, 1}};
  for (const Case& c : cases) {
    LibraryStore store;
    create_header(store);
    add_block(store);
    if (c.stored) {
      store.put("1", item_kind, c.stored);
      store.put("1", item_disabled, c.stored);
      store.put("0", item_count, c.stored);
    }
    const BlockDescription block = read_block(store, 1);
    EXPECT_EQ(block.kind, c.kind) << (c.stored ? c.stored : "absent");
    EXPECT_EQ(block.disabled, c.disabled != 0) << (c.stored ? c.stored : "absent");
    EXPECT_EQ(block_count(store), c.stored ? c.kind : 1);
  }
}

// A count that no library can hold marks the file damaged; nothing may walk that many blocks.
TEST(LibraryNumbers, CountsOutOfRangeMarkTheFileDamaged) {
  struct Case {
    const char* stored;
    int count;
    bool damaged;
  } cases[] = {{"2147483647", 0, true}, {"-1", 0, true}, {"100000", 0, true},
               {"99999", 99999, false}, {"0", 0, false}, {"x", 0, false}};
  for (const Case& c : cases) {
    LibraryStore store;
    create_header(store);
    store.put("0", item_count, c.stored);
    EXPECT_EQ(block_count(store), c.count) << c.stored;
    EXPECT_EQ(block_count_in_range(store), !c.damaged) << c.stored;
    const LibraryHeader header = read_header(store);
    EXPECT_EQ(header.count, c.count) << c.stored;
    EXPECT_EQ(header.damaged, c.damaged) << c.stored;
  }
}

TEST_F(Scratch, PasswordEntryIsFoundOnlyWithItsOwnShift) {
  LibraryStore store;
  create_header(store);
  ASSERT_TRUE(store.set_password_entry("secret"));
  ASSERT_TRUE(store.write(file("p.vlxlib")));
  LibraryStore back;
  ASSERT_TRUE(back.read(file("p.vlxlib")));
  EXPECT_EQ(back.password_entry(), "secret");
  bool found = true;
  back.get(password_section, password_item, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(slurp(file("p.vlxlib")).find("secret"), std::string::npos);
  LibraryStore none;
  EXPECT_EQ(none.password_entry(), "");
}

// Only a whole library may be edited, since the editor writes back all it read.
TEST_F(Scratch, OnlyAWholeLibraryIsEditable) {
  LibraryStore made;
  create_header(made);
  for (int k = 0; k < 3; ++k) add_block(made);
  made.put("2", item_code, std::string(200, 'c'));  // written in pieces
  made.set_password_entry("pw");
  ASSERT_TRUE(made.write(file("whole.vlxlib")));
  const std::string whole = slurp(file("whole.vlxlib"));
  LibraryStore short_of_a_block;
  short_of_a_block.read(file("whole.vlxlib"));
  short_of_a_block.remove_section("3");
  ASSERT_TRUE(short_of_a_block.write(file("counted.vlxlib")));
  LibraryStore not_counted;
  not_counted.read(file("whole.vlxlib"));
  not_counted.put("0", item_count, "three");
  ASSERT_TRUE(not_counted.write(file("words.vlxlib")));

  const std::size_t piece = whole.find(" Line0001");
  ASSERT_NE(piece, std::string::npos);
  struct Case {
    const char* what;
    std::string bytes;
    bool whole;
  } cases[] = {
      {"as written", whole, true},
      {"random bytes", std::string("\x8e\x13 gR\xff\x01\xd2\r\n\x7f\x00\x9a", 13), false},
      {"empty", "", false},
      {"cut inside a line", whole.substr(0, whole.size() - 7), false},
      {"cut after a piece", whole.substr(0, whole.find("\r\n", piece) + 2), false},
      {"a counted block missing", slurp(file("counted.vlxlib")), false},
      {"count not a number", slurp(file("words.vlxlib")), false},
  };
  for (const Case& c : cases) {
    {
      std::ofstream out(file("t.vlxlib"), std::ios::binary);
      out << c.bytes;
    }
    LibraryStore store;
    ASSERT_TRUE(store.read(file("t.vlxlib"))) << c.what;
    EXPECT_EQ(is_whole_library(store, file("t.vlxlib")), c.whole) << c.what;
  }
}

TEST(LibraryBlocks, DeletingTheMiddleBlockMovesTheLastWholeAndLeavesNothingBehind) {
  LibraryStore store;
  create_header(store);
  for (int i = 0; i < 3; ++i) add_block(store);
  store.put("2", item_design_tool, "\\wiz\\pins\\IO.exe");
  store.put("2", item_kind, "2");
  store.put("3", item_name, "third");
  ASSERT_TRUE(delete_block(store, 2));
  EXPECT_EQ(block_count(store), 2);
  EXPECT_FALSE(store.has_section("3"));
  const BlockDescription moved = read_block(store, 2);
  EXPECT_EQ(moved.name, "third");
  EXPECT_EQ(moved.design_tool, "");
  EXPECT_EQ(moved.kind, 0);
  bool found = false;
  store.get("2", "zelkor_parameter_5", &found);
  EXPECT_TRUE(found);

  EXPECT_FALSE(delete_block(store, 0));
  EXPECT_FALSE(delete_block(store, 3));
  ASSERT_TRUE(delete_block(store, 2));
  ASSERT_TRUE(delete_block(store, 1));
  EXPECT_EQ(block_count(store), 0);
  EXPECT_FALSE(store.has_section("1"));
  EXPECT_TRUE(store.has_section("0"));
}

TEST_F(Scratch, IndexRoundTripAndBadIndexes) {
  const std::vector<std::string> entries = {"\\a.vlxlib", "\\sub\\b.vlxlib"};
  ASSERT_TRUE(write_index(file("zelkor_userlib.dat"), entries, ini_shift_1));
  EXPECT_EQ(read_index(file("zelkor_userlib.dat")), entries);
  EXPECT_EQ(slurp(file("zelkor_userlib.dat")).find("vlxlib"), std::string::npos);

  EXPECT_TRUE(read_index(file("missing.dat")).empty());
  for (const char* count : {"", "2a", "-1", "2147483647", "100000"}) {
    LibraryStore index;
    index.put(index_section, index_count_item, count);
    index.put(index_section, "zelkor_vlxlib_file_0", "\\a.vlxlib");
    ASSERT_TRUE(index.write(file("bad.dat")));
    EXPECT_TRUE(read_index(file("bad.dat")).empty()) << count;
  }
}

// The index is the program's own file: a link at its name is replaced, never written through; a
// library the user links to is written where the link leads.
TEST_F(Scratch, TheIndexReplacesALinkAtItsNameWhileALibraryIsWrittenThroughOne) {
  {
    std::ofstream(file("notes.txt")) << "the user's notes";
  }
  std::filesystem::create_symlink(file("notes.txt"), file("zelkor_userlib.dat"));
  ASSERT_TRUE(write_index(file("zelkor_userlib.dat"), {"\\a.vlxlib"}, ini_shift_1));
  EXPECT_EQ(slurp(file("notes.txt")), "the user's notes");
  EXPECT_FALSE(std::filesystem::is_symlink(file("zelkor_userlib.dat")));
  EXPECT_EQ(read_index(file("zelkor_userlib.dat")), std::vector<std::string>{"\\a.vlxlib"});

  std::filesystem::create_symlink(file("notes.txt"), file("linked.vlxlib"));
  ASSERT_TRUE(LibraryStore().write(file("linked.vlxlib")));
  EXPECT_TRUE(std::filesystem::is_symlink(file("linked.vlxlib")));
  EXPECT_NE(slurp(file("notes.txt")), "the user's notes");
}

TEST(LibraryPaths, ReferencesStayInsideTheUserlibFolder) {
  const std::string program = "/opt/brivale";
  struct Case {
    const char* reference;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"\\a.vlxlib", "/opt/brivale/userlib/a.vlxlib"},
      {"\\sub\\b.vlxlib", "/opt/brivale/userlib/sub/b.vlxlib"},
      {"\\..\\zelkor.dat", nullptr},
      {"\\sub\\..\\..\\x.vlxlib", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    const auto path = library_path(program, c.reference);
    if (c.expected) {
      ASSERT_TRUE(path) << c.reference;
      EXPECT_EQ(*path, c.expected);
    } else {
      EXPECT_FALSE(path) << c.reference;
    }
  }
  EXPECT_EQ(index_path(program), "/opt/brivale/zelkor_userlib.dat");
  EXPECT_EQ(userlib_dir(program), "/opt/brivale/userlib");
}

TEST(LibraryPaths, IconsToolsAndHelpDocumentsKeepTheirShape) {
  const std::string program = "/opt/brivale";
  EXPECT_EQ(icon_path(program, "\\leds\\icons\\led.bmp"), "/opt/brivale/userlib/leds/icons/led.bmp");
  EXPECT_EQ(icon_path("", "\\leds\\icons\\led.bmp"), "userlib/leds/icons/led.bmp");
  EXPECT_FALSE(icon_path(program, "0"));
  EXPECT_FALSE(icon_path(program, ""));
  EXPECT_FALSE(icon_path(program, "\\..\\..\\etc\\passwd"));

  struct Case {
    const char* stored;
    const char* tool;  // nullptr: refused
    const char* help;
  } cases[] = {
      {"\\wiz\\pins\\IO.exe", "/opt/brivale/wiz/pins/IO.exe", "/opt/brivale/wiz/pins/IO.exe"},
      {"docs\\lib\\help.chm", nullptr, "/opt/brivale/docs/lib/help.chm"},
      {"\\..\\..\\bin\\sh", nullptr, nullptr},
      {"\\a\\b\\c\\d", nullptr, nullptr},
      {"C:\\x\\y\\z.exe", nullptr, nullptr},
      {"\\a\\.\\b", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"\\", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto tool = design_tool_path(program, c.stored);
    const auto help = help_document_path(program, c.stored);
    EXPECT_EQ(tool.has_value(), c.tool != nullptr) << c.stored;
    EXPECT_EQ(help.has_value(), c.help != nullptr) << c.stored;
    if (tool && c.tool) {
      EXPECT_EQ(*tool, c.tool);
    }
    if (help && c.help) {
      EXPECT_EQ(*help, c.help);
    }
  }
}

// The short form keeps only the last two folders: a tool chosen in the program folder itself, or
// one level down, is found there as well as where the format puts it.
TEST(LibraryPaths, DesignToolsAreLookedForWhereTheShortFormCanHaveComeFrom) {
  const std::string program = "/home/u/build/bin";
  const struct {
    const char* stored;
    std::vector<std::string> paths;
  } cases[] = {
      {"\\build\\bin\\brt_uart",
       {program + "/build/bin/brt_uart", program + "/userlib/build/bin/brt_uart", program + "/brt_uart"}},
      {"\\bin\\wiz\\IO", {program + "/bin/wiz/IO", program + "/userlib/bin/wiz/IO", program + "/wiz/IO"}},
      {"\\wiz\\pins\\IO.exe", {program + "/wiz/pins/IO.exe", program + "/userlib/wiz/pins/IO.exe"}},
      {"\\u\\build\\bin", {program + "/u/build/bin", program + "/userlib/u/build/bin"}},
      {"\\..\\..\\sh", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(design_tool_paths(program, c.stored), c.paths) << c.stored;
}

TEST_F(Scratch, FindsLibraryFilesBelowTheFolderInByteOrder) {
  const fs::path userlib = dir_ / "userlib";
  touch(userlib / "b.vlxlib");
  touch(userlib / "sub" / "a.VLXLIB");
  touch(userlib / "a.vlxlib");
  touch(userlib / "notes.txt");
  touch(userlib / ".vlxlib");
  touch(userlib / fs::path(u8"灯") / fs::path(u8"灯.vlxlib"));
  fs::create_directories(dir_ / "outside");
  touch(dir_ / "outside" / "x.vlxlib");
  fs::create_directory_symlink(dir_ / "outside", userlib / "link");
  fs::create_symlink(dir_ / "outside" / "x.vlxlib", userlib / "y.vlxlib");

  const std::vector<std::string> found = find_library_files(userlib.string());
  std::vector<std::string> expected = {"\\a.vlxlib", "\\b.vlxlib", "\\sub\\a.VLXLIB", "\\灯\\灯.vlxlib"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(find_library_files(file("nowhere")), std::vector<std::string>{});
}

}  // namespace

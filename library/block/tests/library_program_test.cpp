// The library panel and library blocks in the whole program: listings built from the userlib folder
// of the program directory, placement, the parameter panel, re-open and generation.
#include <sys/resource.h>
#include <unistd.h>

#include <QImage>

#include <chrono>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <QImage>

#include "blocks/edit_modes.h"
#include "blocks_gui_fixture.h"
#include "brivale_uir.h"
#include "codegen/generation.h"
#include "fs_name.h"
#include "ini_access.h"
#include "library/block/library_block.h"
#include "library/files/library_file.h"
#include "library/panel/library_panel.h"
#include "project_file.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/busy.h"
#include "shell/panels.h"
#include "shell/files/project_files.h"

namespace {
namespace fs = std::filesystem;
using bgui::ctrl_attr;
using bgui::ctrl_text_attr;
using bgui::fronpan;
using bgui::item;

constexpr int first_created = 7;     // ids the listing's buttons get on a fresh panel
constexpr int first_field = 10;      // ids the parameter panel's fields get

struct BlockSpec {
  std::string name, icon = "0", tips = "0", code = "0";
  bool call = false, returns = false;
  int arguments = 0;
  std::string function = "0";
  const char* kind = nullptr;
  const char* disabled = nullptr;
  const char* tool = nullptr;
};

class LibraryProgram : public bgui::BlocksGuiTest {
 protected:
  void SetUp() override {
    BlocksGuiTest::SetUp();
    char directory[MAX_PATHNAME_LEN] = "";
    GetProjectDir(directory);
    program = directory;
    fs::remove_all(program / "userlib");
    fs::remove(program / library::index_file_name);
    fs::create_directories(program / "userlib");
  }

  void writeLibrary(const std::string& relative, const std::string& name, const std::vector<BlockSpec>& blocks,
                    const std::string& help = "") {
    library::LibraryStore store;
    library::create_header(store);
    store.put("0", library::item_name, name);
    store.put("0", library::item_tips, name + " tips");
    store.put("0", library::item_icon, "\\" + name + "\\icons\\lib.bmp");
    if (!help.empty()) store.put("0", library::item_help, help);
    for (const BlockSpec& b : blocks) {
      const std::string s = std::to_string(library::add_block(store));
      store.put(s, library::item_name, b.name);
      store.put(s, library::item_icon, b.icon);
      store.put(s, library::item_tips, b.tips);
      store.put(s, library::item_code, b.code);
      store.put(s, library::item_call_form, b.call ? "1" : "0");
      store.put(s, library::item_returns, b.returns ? "1" : "0");
      store.put(s, library::item_argument_count, std::to_string(b.arguments));
      store.put(s, library::item_function_name, b.function);
      if (b.kind) store.put(s, library::item_kind, b.kind);
      if (b.disabled) store.put(s, library::item_disabled, b.disabled);
      if (b.tool) store.put(s, library::item_design_tool, b.tool);
    }
    const fs::path file = program / "userlib" / relative;  // GBK, as the program holds paths
    fs::create_directories(fsname::path(file.parent_path().string()));
    ASSERT_TRUE(store.write(file.string()));
  }

  int funcPan() const { return panel_handle(FUNC_PAN); }
  void showLibraries() { ASSERT_TRUE(rt_test::click(bgui::controlpan(), BTN_USER_LIB)); }
  // The block list of library i (from 0) of the library list.
  void showBlocks(int i) {
    showLibraries();
    ASSERT_TRUE(rt_test::click(funcPan(), first_created + i));
  }
  // Places block j (from 1) of the listed library; the first placement names the project.
  void place(int j) {
    if (project_path[0] == '\0') rt_test::answerFileSelect(2, project_file());
    ASSERT_TRUE(rt_test::click(funcPan(), first_created + j - 1));
  }
  int libg() const { return rt_test::topPopup(); }
  std::string text(int panel, int control) {
    std::vector<char> buffer(100000, '\0');
    GetCtrlValStr(panel, control, buffer.data(), buffer.size());
    return buffer.data();
  }

  // Lists the blocks of the library "big" (its first 60 pictures alternately within the bound and
  // beyond it, then a missing one); ends the process with 0 when the first are shown, the others
  // as the missing one, in little time and memory.
  [[noreturn]] void openBigLibraryAndExit() {
    if (::chdir(program.c_str()) != 0) std::_Exit(2);  // pictures are named from the current directory
    const rlimit memory{3L << 30, 3L << 30};
    setrlimit(RLIMIT_AS, &memory);
    alarm(60);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const auto start = std::chrono::steady_clock::now();
    showBlocks(0);
    rt_test::processEvents();
    const auto took = std::chrono::steady_clock::now() - start;
    getrusage(RUSAGE_SELF, &after);
    const QImage missing = rt_test::grabControl(funcPan(), first_created + 60);
    bool shown = !missing.isNull();
    for (int i = 0; i < 60 && shown; ++i) {
      const QImage button = rt_test::grabControl(funcPan(), first_created + i);
      const QRgb middle = button.pixel(button.width() / 2, button.height() / 2) & 0xFFFFFF;
      shown = i % 2 ? button == missing : middle == 0x0000FFu;
      if (!shown) std::fprintf(stderr, "button %d: middle %06x\n", i, middle);
    }
    const long grew = after.ru_maxrss - before.ru_maxrss;
    std::fprintf(stderr, "took %lld ms, memory grew %ld KiB\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()), grew);
    std::fflush(nullptr);
    std::_Exit(shown && took < std::chrono::seconds(10) && grew < 400 * 1024 ? 0 : 1);
  }

  fs::path program;
};

TEST_F(LibraryProgram, LibraryListShowsEveryLibraryFileInTheGrid) {
  writeLibrary("a.vlxlib", "A", {});
  writeLibrary("b.vlxlib", "B", {});
  writeLibrary("c.vlxlib", "C", {});
  writeLibrary("sub/d.vlxlib", "D", {});
  showLibraries();
  EXPECT_EQ(library::read_index((program / library::index_file_name).string()),
            (std::vector<std::string>{"\\a.vlxlib", "\\b.vlxlib", "\\c.vlxlib", "\\sub\\d.vlxlib"}));
  const int tops[] = {50, 50, 50, 95}, lefts[] = {20, 65, 110, 20};
  const char* names[] = {"A", "B", "C", "D"};
  for (int i = 0; i < 4; ++i) {
    const int button = first_created + i;
    EXPECT_EQ(ctrl_attr(funcPan(), button, ATTR_TOP), tops[i]) << i;
    EXPECT_EQ(ctrl_attr(funcPan(), button, ATTR_LEFT), lefts[i]) << i;
    EXPECT_EQ(ctrl_attr(funcPan(), button, ATTR_WIDTH), 37);
    EXPECT_EQ(ctrl_text_attr(funcPan(), button, ATTR_IMAGE_FILE),
              std::string("userlib/") + names[i] + "/icons/lib.bmp");
    EXPECT_EQ(rt_test::hoverTooltip(funcPan(), button), std::string(names[i]) + " tips");
  }
  EXPECT_LT(ctrl_attr(funcPan(), first_created + 4, ATTR_TOP), 0) << "no fifth button";
  // Both listing buttons are usable again once the listing is done.
  EXPECT_EQ(ctrl_attr(funcPan(), FUNC_PAN_BTN_UP_BACK, ATTR_DIMMED), 0);
  EXPECT_EQ(ctrl_attr(bgui::controlpan(), BTN_USER_LIB, ATTR_DIMMED), 0);

  // A removed library is gone at the next listing.
  fs::remove(program / "userlib" / "b.vlxlib");
  showLibraries();
  EXPECT_EQ(ctrl_text_attr(funcPan(), first_created + 1, ATTR_IMAGE_FILE), "userlib/C/icons/lib.bmp");
  EXPECT_LT(ctrl_attr(funcPan(), first_created + 3, ATTR_TOP), 0);
}

// Libraries in Chinese folders are listed; a library file another program named with a character
// GBK cannot hold is not, and the user is told why.
TEST_F(LibraryProgram, ChineseLibraryFoldersAreListedAndANameOutsideGbkIsTold) {
  writeLibrary("我的库/灯.vlxlib", "灯", {});
  std::ofstream(program / "userlib" / fs::path(u8"\U00020000.vlxlib")) << "[x]\n";
  rt_test::answerMessageBox(IDOK);
  showLibraries();
  EXPECT_EQ(library::read_index((program / library::index_file_name).string()),
            (std::vector<std::string>{"\\我的库\\灯.vlxlib"}));
  ASSERT_FALSE(rt_test::popups().empty());
  const rt_test::PopupRecord& told = rt_test::popups().back();
  EXPECT_EQ(told.api, "MessageBoxA");
  EXPECT_NE(told.text.find("userlib/?.vlxlib"), std::string::npos) << told.text;
  EXPECT_NE(told.text.find("无法识别的字符"), std::string::npos) << told.text;
  EXPECT_EQ(rt_test::pendingAnswers(), 0);
}

TEST_F(LibraryProgram, BlockListShowsTheLibrarysBlocksAndBackReturns) {
  writeLibrary("leds.vlxlib", "流水灯库",
               {{.name = "one", .icon = "\\leds\\icons\\1.bmp", .tips = "first"},
                {.name = "two", .disabled = "1"},
                {.name = "three", .disabled = "0"},
                {.name = "four", .disabled = "x"}},
               "docs\\lib\\help.chm");
  showBlocks(0);
  EXPECT_EQ(text(funcPan(), FUNC_PAN_TEXTMSG_USRLIB_NAME), "流水灯库");
  EXPECT_EQ(library_panel::listed_library_relative_path, "\\leds.vlxlib");
  EXPECT_EQ(ctrl_text_attr(funcPan(), first_created, ATTR_IMAGE_FILE), "userlib/leds/icons/1.bmp");
  EXPECT_EQ(rt_test::hoverTooltip(funcPan(), first_created), "first");
  const int dimmed[] = {0, 1, 0, 0};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(ctrl_attr(funcPan(), first_created + j, ATTR_DIMMED), dimmed[j]) << j;
  EXPECT_EQ(ctrl_attr(funcPan(), first_created + 3, ATTR_TOP), 95);
  EXPECT_EQ(ctrl_attr(funcPan(), FUNC_PAN_BTN_UP_BACK, ATTR_DIMMED), 0);

  ASSERT_TRUE(rt_test::click(funcPan(), FUNC_PAN_BTN_UP_BACK));
  EXPECT_EQ(text(funcPan(), FUNC_PAN_TEXTMSG_USRLIB_NAME), "    用户库");
  EXPECT_EQ(ctrl_text_attr(funcPan(), first_created, ATTR_IMAGE_FILE), "userlib/流水灯库/icons/lib.bmp");

  // The help button opens the help of the library listed last, below the program directory.
  fs::create_directories(program / "docs" / "lib");
  std::ofstream(program / "docs" / "lib" / "help.chm") << "help";
  rt_test::clearRecords();
  ASSERT_TRUE(rt_test::click(funcPan(), FUNC_PAN_BTN_HELP));
  ASSERT_EQ(rt_test::opened().size(), 1u);
  EXPECT_EQ(rt_test::opened()[0].kind, "document");
  EXPECT_EQ(rt_test::opened()[0].path, fs::canonical(program).string() + "/docs/lib/help.chm");
  EXPECT_TRUE(rt_test::popups().empty());
}

TEST_F(LibraryProgram, EmptyLibraryAndHelpLeadingOutOpenNothing) {
  writeLibrary("empty.vlxlib", "空库", {}, "..\\..\\evil.sh");
  showBlocks(0);
  EXPECT_EQ(text(funcPan(), FUNC_PAN_TEXTMSG_USRLIB_NAME), "空库");
  EXPECT_LT(ctrl_attr(funcPan(), first_created, ATTR_TOP), 0);
  rt_test::clearRecords();
  rt_test::answerMessageBox(IDOK);
  ASSERT_TRUE(rt_test::click(funcPan(), FUNC_PAN_BTN_HELP));
  EXPECT_TRUE(rt_test::opened().empty());
  ASSERT_EQ(rt_test::popups().size(), 1u);
  EXPECT_EQ(rt_test::popups()[0].text, "您好！用户库的帮助文档“..\\..\\evil.sh”不存在或不在brivale程序目录下，无法打开！");
}

// A library package keeps file modes and links: its help is opened only as a document, and only
// when, with every link followed, it is a regular file below the program directory. Anything else
// is told and nothing is opened, let alone started.
TEST_F(LibraryProgram, TheHelpButtonOpensOnlyDocumentsBelowTheProgramDirectory) {
  const fs::path outside = fs::temp_directory_path() / ("brivale_outside_" + std::to_string(::getpid()));
  fs::remove_all(outside);
  fs::create_directories(outside / "docs");
  const auto make_program = [](const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, fs::perms::owner_all);
  };
  make_program(outside / "tool");
  make_program(outside / "docs" / "help.html");
  const fs::path real = fs::canonical(program);
  struct Case {
    const char* what;
    std::function<void()> plant;
    const char* stored;
    std::string opened;  // empty: refused
  };
  const Case cases[] = {
      {"an executable below the program directory", [&] { make_program(program / "docs" / "lib" / "run.sh"); },
       "docs\\lib\\run.sh", (real / "docs" / "lib" / "run.sh").string()},
      {"a link to a program outside",
       [&] {
         fs::create_directories(program / "docs" / "lib");
         fs::create_symlink(outside / "tool", program / "docs" / "lib" / "help.chm");
       },
       "docs\\lib\\help.chm", ""},
      {"a path through a linked folder leading out",
       [&] { fs::create_directory_symlink(outside / "docs", program / "docs"); }, "docs\\help.html", ""},
      {"a path through a linked folder inside",
       [&] {
         make_program(program / "userlib" / "guide" / "help.html");
         fs::create_directory_symlink(program / "userlib" / "guide", program / "docs");
       },
       "docs\\help.html", (real / "userlib" / "guide" / "help.html").string()},
      {"a folder", [&] { fs::create_directories(program / "docs" / "lib" / "help"); }, "docs\\lib\\help", ""},
      {"a missing file", [] {}, "docs\\lib\\gone.chm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(program / "docs");
    c.plant();
    writeLibrary("lib.vlxlib", "L", {}, c.stored);
    showBlocks(0);
    rt_test::clearRecords();
    if (c.opened.empty()) rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(funcPan(), FUNC_PAN_BTN_HELP));
    if (c.opened.empty()) {
      EXPECT_TRUE(rt_test::opened().empty());
      ASSERT_EQ(rt_test::popups().size(), 1u);
      EXPECT_EQ(rt_test::popups()[0].text,
                std::string("您好！用户库的帮助文档“") + c.stored + "”不存在或不在brivale程序目录下，无法打开！");
      EXPECT_EQ(rt_test::popups()[0].title, "brivale-用户库提示");
    } else {
      ASSERT_EQ(rt_test::opened().size(), 1u);
      EXPECT_EQ(rt_test::opened()[0].kind, "document");
      EXPECT_EQ(rt_test::opened()[0].path, c.opened);
      EXPECT_TRUE(rt_test::popups().empty());
    }
  }
  // A help the desktop cannot open is told as well.
  fs::remove_all(program / "docs");
  make_program(program / "docs" / "lib" / "run.sh");
  writeLibrary("lib.vlxlib", "L", {}, "docs\\lib\\run.sh");
  showBlocks(0);
  rt_test::clearRecords();
  rt_test::setOpenSucceeds(false);
  rt_test::answerMessageBox(IDOK);
  ASSERT_TRUE(rt_test::click(funcPan(), FUNC_PAN_BTN_HELP));
  rt_test::setOpenSucceeds(true);
  ASSERT_EQ(rt_test::popups().size(), 1u);
  EXPECT_EQ(rt_test::popups()[0].text, "您好！无法打开用户库的帮助文档" + (real / "docs" / "lib" / "run.sh").string() +
                                           "，请确认系统中安装了能打开此文档的程序！");
  fs::remove_all(program / "docs");
  fs::remove_all(outside);
}

// A count no library can hold would have the listing make buttons without end: told, nothing listed.
TEST_F(LibraryProgram, ALibraryWithACountOutOfRangeIsReportedAndListsNothing) {
  for (const char* count : {"2147483647", "-1", "100000"}) {
    SCOPED_TRACE(count);
    writeLibrary("counted.vlxlib", "C", {{.name = "one"}});
    const std::string path = (program / "userlib" / "counted.vlxlib").string();
    library::LibraryStore store;
    ASSERT_TRUE(store.read(path));
    store.put("0", library::item_count, count);
    ASSERT_TRUE(store.write(path));
    rt_test::clearRecords();
    showLibraries();
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(funcPan(), first_created));
    ASSERT_EQ(rt_test::popups().size(), 1u);
    EXPECT_EQ(rt_test::popups()[0].text, "您好！此文件已损坏或不是brivale程序文件，无法打开！\n" + path);
    EXPECT_LT(ctrl_attr(funcPan(), first_created, ATTR_TOP), 0) << "no block button";
    EXPECT_EQ(ctrl_attr(bgui::controlpan(), BTN_USER_LIB, ATTR_DIMMED), 0);
  }
}

// A library larger than any of the format is damaged: told, read not at all (a sparse file; read,
// it took hours, and the child's alarm stops that).
TEST_F(LibraryProgram, ALibraryLargerThanAnyOfTheFormatIsReportedUnread) {
  writeLibrary("huge.vlxlib", "H", {{.name = "one"}});
  const std::string path = (program / "userlib" / "huge.vlxlib").string();
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(zelkor_largest_file_size) + 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run-time has threads of its own
  EXPECT_EXIT(
      {
        alarm(30);
        rt_test::clearRecords();
        showLibraries();
        rt_test::answerMessageBox(IDOK);
        rt_test::click(funcPan(), first_created);
        const bool told = rt_test::popups().size() == 1 &&
                          rt_test::popups()[0].text == "您好！此文件已损坏或不是brivale程序文件，无法打开！\n" + path &&
                          ctrl_attr(funcPan(), first_created, ATTR_TOP) < 0;
        std::_Exit(told ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Block pictures are read at the size they are shown and not at all beyond a bound of pixels: a
// library of 60 blocks with large pictures took gigabytes on one click. Opened from the panel in a
// child under a memory ceiling: the pictures within the bound are shown, those beyond it as a
// missing picture is shown, and time and memory stay small.
TEST_F(LibraryProgram, ALibraryOfLargePicturesOpensInLittleMemory) {
  const fs::path icons = program / "userlib" / "big" / "icons";
  fs::create_directories(icons);
  QImage large(2048, 2048, QImage::Format_RGB32);
  large.fill(QColor(0, 0, 255));
  ASSERT_TRUE(large.save(QString::fromStdString((icons / "large.png").string())));
  QImage over(2049, 2048, QImage::Format_RGB32);
  over.fill(QColor(0, 0, 255));
  ASSERT_TRUE(over.save(QString::fromStdString((icons / "over.png").string())));
  // Names of their own, so no picture is taken from the cache for another; one name for all blocks,
  // which a button without its picture shows.
  std::vector<BlockSpec> blocks;
  for (int i = 0; i < 60; ++i) {
    const std::string name = std::to_string(i) + ".png";
    fs::create_hard_link(icons / (i % 2 ? "over.png" : "large.png"), icons / name);
    blocks.push_back({.name = "b", .icon = "\\big\\icons\\" + name});
  }
  blocks.push_back({.name = "b", .icon = "\\big\\icons\\missing.png"});  // shows its name
  writeLibrary("big.vlxlib", "big", blocks);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run-time has threads of its own
  EXPECT_EXIT(openBigLibraryAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LibraryProgram, DoubleClickOnALibraryListsItsBlocksAndPlacesNothing) {
  writeLibrary("a.vlxlib", "A", {{.name = "one"}, {.name = "two"}});
  showLibraries();
  ASSERT_TRUE(rt_test::doubleClick(funcPan(), first_created));
  EXPECT_EQ(text(funcPan(), FUNC_PAN_TEXTMSG_USRLIB_NAME), "A");
  EXPECT_EQ(project_path[0], '\0');
  EXPECT_EQ(rt_test::topPopup(), 0);
}

TEST_F(LibraryProgram, PlainBlockInAnEmptyProjectWritesItsSectionAndCancelKeepsIt) {
  writeLibrary("io/leds.vlxlib", "L", {{.name = "x"}, {.name = "点亮", .icon = "\\leds\\icons\\on.bmp"}});
  showBlocks(0);
  place(2);
  const int panel = libg();
  ASSERT_GT(panel, 0);
  EXPECT_NE(panel, panel_handle(PANEL_LIBG)) << "a fresh copy of the panel";
  EXPECT_EQ(next_block_top, 130);
  const char* expected[][2] = {{"zelkor_control_type", "CTRL_PICTURE_TOGGLE_BUTTON"},
                               {"zelkor_control_name", "userlib ctrl"},
                               {"zelkor_control_ID", nullptr},
                               {"zelkor_control_NO", "100"},
                               {"zelkor_parameter_1", "\\io\\leds.vlxlib"},
                               {"zelkor_parameter_2", "2"},
                               {"zelkor_parameter_3", "0"},
                               {"zelkor_parameter_4", "0"},
                               {"zelkor_parameter_5", "0"}};
  for (const auto& e : expected)
    EXPECT_EQ(item(130, e[0]), e[1] ? e[1] : std::to_string(current_block_button_id)) << e[0];
  EXPECT_FALSE(bgui::has_item(130, "zelkor_ctrl_cn_name"));
  EXPECT_EQ(bgui::block_count(), 1);
  const int button = current_block_button_id;
  EXPECT_EQ(ctrl_text_attr(fronpan(), button, ATTR_LABEL_TEXT), "点亮");
  EXPECT_EQ(ctrl_text_attr(fronpan(), button, ATTR_IMAGE_FILE), program.string() + "/userlib/leds/icons/on.bmp");
  EXPECT_EQ(bgui::list_line(0), "点亮");

  int width = 0;
  GetPanelAttribute(panel, ATTR_PANEL_WIDTH, &width);
  EXPECT_EQ(width, 510);
  EXPECT_EQ(text(panel, first_field), "您好！此控件无配置参数！谢谢！");
  EXPECT_EQ(text(panel, PANEL_LIBG_TEXTBOX_USR_EXPLAIN), "请在这里输入您的注释信息！");

  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_USERLIB_CANCLE));
  EXPECT_EQ(rt_test::topPopup(), 0);
  EXPECT_EQ(item(130, "zelkor_parameter_3"), "0");
  EXPECT_FALSE(bgui::has_item(130, "zelkor_user_explain_textbox"));
  EXPECT_FALSE(bgui::has_item(130, library_block::extra_text_item));
  EXPECT_EQ(next_block_top, 130);
}

TEST_F(LibraryProgram, CallFormFieldsOkReOpenAndGeneration) {
  writeLibrary("m.vlxlib", "M",
               {{.name = "读取", .call = true, .returns = true, .arguments = 3, .function = "read_adc"}});
  showBlocks(0);
  place(1);
  const int panel = libg();
  const int tops[] = {30, 90, 150, 210};
  const char* labels[] = {"返回值", "参数值1", "参数值2", "参数值3"};
  const char* values[] = {"v", "1", "P1", "x+2"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(ctrl_attr(panel, first_field + k, ATTR_TOP), tops[k]);
    EXPECT_EQ(ctrl_text_attr(panel, first_field + k, ATTR_LABEL_TEXT), labels[k]);
    ASSERT_TRUE(rt_test::typeText(panel, first_field + k, values[k]));
  }
  EXPECT_EQ(ctrl_attr(panel, PANEL_LIBG_BTN_USERLIB_OK, ATTR_TOP), 440 + 180);
  int scroll = 0;
  GetPanelAttribute(panel, ATTR_SCROLL_BARS, &scroll);
  EXPECT_EQ(scroll, VAL_VERT_SCROLL_BAR);
  ResetTextBox(panel, PANEL_LIBG_TEXTBOX_USR_EXPLAIN, "读取通道");
  ResetTextBox(panel, PANEL_LIBG_TEXTBOX_USER_INPU_PRO, "v++;");
  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_USERLIB_OK));
  EXPECT_EQ(rt_test::topPopup(), 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(item(130, blocks::parameter_item_name(k + 3)), values[k]);
  EXPECT_EQ(item(130, "zelkor_user_explain_textbox"), "读取通道");
  EXPECT_EQ(item(130, library_block::extra_text_item), "v++;");
  EXPECT_EQ(rt_test::hoverTooltip(fronpan(), bgui::button_of(0)), "读取通道");
  EXPECT_EQ(std::string(library_block::extra_text_item), codegen::library_user_text_item);

  // Re-open: a fresh panel shows what the block holds.
  ASSERT_TRUE(rt_test::doubleClick(fronpan(), bgui::button_of(0)));
  const int again = libg();
  ASSERT_GT(again, 0);
  EXPECT_NE(again, panel);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(text(again, first_field + k), values[k]);
  EXPECT_EQ(text(again, PANEL_LIBG_TEXTBOX_USR_EXPLAIN), "读取通道");
  EXPECT_EQ(text(again, PANEL_LIBG_TEXTBOX_USER_INPU_PRO), "v++;");
  ASSERT_TRUE(rt_test::typeText(again, first_field + 2, "P2"));
  ASSERT_TRUE(rt_test::click(again, PANEL_LIBG_BTN_USERLIB_OK));
  EXPECT_EQ(item(130, "zelkor_parameter_5"), "P2");
  EXPECT_EQ(next_block_top, 130) << "the edit ended";

  // A main-program frame around it, so generation puts the call into main.
  library::LibraryStore store;
  ASSERT_TRUE(store.read((program / "userlib/m.vlxlib").string()));
  store.put("1", library::item_kind, "1");
  ASSERT_TRUE(store.write((program / "userlib/m.vlxlib").string()));
  const codegen::Generation g = codegen::generate_c({project_store, settings_store, program.string()});
  EXPECT_TRUE(g.ok) << g.messages;
  EXPECT_NE(g.c_text.find("\nv=read_adc(1,P2,x+2);\nv++;\n"), std::string::npos) << g.c_text;
}

TEST_F(LibraryProgram, CallWithoutReturnLeavesParameter3) {
  writeLibrary("m.vlxlib", "M", {{.name = "写", .call = true, .arguments = 2, .function = "w"}});
  showBlocks(0);
  place(1);
  const int panel = libg();
  EXPECT_EQ(ctrl_attr(panel, first_field, ATTR_TOP), 30);
  EXPECT_EQ(ctrl_attr(panel, first_field + 1, ATTR_TOP), 90);
  ASSERT_TRUE(rt_test::typeText(panel, first_field, "a"));
  ASSERT_TRUE(rt_test::typeText(panel, first_field + 1, "b"));
  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_USERLIB_OK));
  EXPECT_EQ(item(130, "zelkor_parameter_3"), "0");
  EXPECT_EQ(item(130, "zelkor_parameter_4"), "a");
  EXPECT_EQ(item(130, "zelkor_parameter_5"), "b");
}

TEST_F(LibraryProgram, RoutineStartIndentsAndRoutineEndReturns) {
  writeLibrary("r.vlxlib", "R", {{.name = "开始", .kind = "2"}, {.name = "结束", .kind = "3"}});
  showBlocks(0);
  place(1);
  ASSERT_TRUE(rt_test::click(libg(), PANEL_LIBG_BTN_USERLIB_CANCLE));
  const int start = bgui::button_of(0);
  EXPECT_EQ(ctrl_attr(fronpan(), start, ATTR_CMD_BUTTON_COLOR), 0xFF00FF);
  EXPECT_EQ(ctrl_attr(fronpan(), start, ATTR_ON_COLOR), 0xFF00FF);
  bgui::BlocksGuiTest::click_palette(3);  // a plain built-in block inside the routine
  EXPECT_EQ(ctrl_attr(fronpan(), bgui::button_of(1), ATTR_LEFT), 270);
  place(2);
  ASSERT_TRUE(rt_test::click(libg(), PANEL_LIBG_BTN_USERLIB_CANCLE));
  EXPECT_EQ(ctrl_attr(fronpan(), bgui::button_of(2), ATTR_LEFT), 250);
  EXPECT_EQ(ctrl_attr(fronpan(), bgui::button_of(2), ATTR_CMD_BUTTON_COLOR), 0xFF00FF);
  EXPECT_EQ(block_left, 250);
  EXPECT_EQ(bgui::block_count(), 3);
}

TEST_F(LibraryProgram, DesignToolStartsAsAProgramInsideTheProgramDirectory) {
  writeLibrary("t.vlxlib", "T",
               {{.name = "none"}, {.name = "tool", .tool = "\\wiz\\pins\\IO.exe"}, {.name = "out", .tool = "\\..\\..\\sh"}});
  showBlocks(0);
  place(1);
  rt_test::answerMessageBox(IDNO);
  ASSERT_TRUE(rt_test::click(libg(), PANEL_LIBG_BTN_CALL_TOOLS));
  ASSERT_FALSE(rt_test::popups().empty());
  EXPECT_EQ(rt_test::popups().back().text, "您好，此控件无辅助设计设计工具!");
  EXPECT_EQ(rt_test::popups().back().style, MB_YESNO | MB_ICONWARNING);
  ASSERT_TRUE(rt_test::click(libg(), PANEL_LIBG_BTN_USERLIB_CANCLE));

  // The tool as installed here: the program without the ".exe" of the stored name.
  const auto tool = program / "wiz" / "pins" / "IO";
  std::filesystem::create_directories(tool.parent_path());
  std::ofstream(tool) << "#!/bin/sh\n";
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  rt_test::clearRecords();
  place(2);
  const int panel = libg();
  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_CALL_TOOLS));
  ASSERT_EQ(rt_test::opened().size(), 1u);
  EXPECT_EQ(rt_test::opened()[0].kind, "program");
  EXPECT_EQ(rt_test::opened()[0].path, tool.string());
  EXPECT_TRUE(rt_test::opened()[0].arguments.empty());
  EXPECT_EQ(rt_test::topPopup(), panel) << "the panel stays up";
  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_USERLIB_CANCLE));

  rt_test::clearRecords();
  place(3);
  rt_test::answerMessageBox(IDOK);
  ASSERT_TRUE(rt_test::click(libg(), PANEL_LIBG_BTN_CALL_TOOLS));
  EXPECT_TRUE(rt_test::opened().empty());
  ASSERT_TRUE(rt_test::click(libg(), PANEL_LIBG_BTN_USERLIB_CANCLE));
}

// A wizard chosen in the program folder itself is stored with the program folder's own two names;
// it starts from there, and a launch that fails or a tool that is gone is told.
TEST_F(LibraryProgram, DesignToolInTheProgramFolderStartsAndFailuresAreTold) {
  const auto tool = program / "brt_uart";
  std::ofstream(tool) << "#!/bin/sh\n";
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  const std::string stored =
      "\\" + program.parent_path().filename().string() + "\\" + program.filename().string() + "\\brt_uart";
  writeLibrary("w.vlxlib", "W", {{.name = "uart", .tool = stored.c_str()}});
  showBlocks(0);

  place(1);
  const int panel = libg();
  rt_test::clearRecords();
  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_CALL_TOOLS));
  ASSERT_EQ(rt_test::opened().size(), 1u);
  EXPECT_EQ(rt_test::opened()[0].kind, "program");
  EXPECT_EQ(rt_test::opened()[0].path, tool.string());
  EXPECT_TRUE(rt_test::popups().empty());

  rt_test::setOpenSucceeds(false);
  rt_test::answerMessageBox(IDOK);
  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_CALL_TOOLS));
  rt_test::setOpenSucceeds(true);
  ASSERT_FALSE(rt_test::popups().empty());
  EXPECT_EQ(rt_test::popups().back().text, "您好，此控件的辅助设计工具" + tool.string() + "无法启动！");

  std::filesystem::remove(tool);
  rt_test::clearRecords();
  rt_test::answerMessageBox(IDOK);
  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_CALL_TOOLS));
  EXPECT_TRUE(rt_test::opened().empty());
  ASSERT_FALSE(rt_test::popups().empty());
  EXPECT_NE(rt_test::popups().back().text.find("找不到此控件的辅助设计工具"), std::string::npos);
  EXPECT_EQ(rt_test::topPopup(), panel) << "the panel stays up";
  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_USERLIB_CANCLE));
}

TEST_F(LibraryProgram, RightClickPastesTheClipboardOverTheExtraText) {
  writeLibrary("p.vlxlib", "P", {{.name = "b"}});
  showBlocks(0);
  place(1);
  const int panel = libg();
  ResetTextBox(panel, PANEL_LIBG_TEXTBOX_USER_INPU_PRO, "old");
  ClipboardPutText("P1=0x55;");
  ASSERT_TRUE(rt_test::rightClick(panel, PANEL_LIBG_TEXTBOX_USER_INPU_PRO));
  EXPECT_EQ(text(panel, PANEL_LIBG_TEXTBOX_USER_INPU_PRO), "P1=0x55;");
  ASSERT_TRUE(rt_test::click(panel, PANEL_LIBG_BTN_USERLIB_OK));
  EXPECT_EQ(item(130, library_block::extra_text_item), "P1=0x55;");
}

TEST_F(LibraryProgram, ClosingTheLibraryPanelDiscardsItAndThePaletteLoadsItAgain) {
  writeLibrary("a.vlxlib", "A", {});
  showLibraries();
  const int first = funcPan();
  ASSERT_TRUE(rt_test::pressCloseBox(first));
  rt_test::processEvents();
  zelkor_user_interface_process(1);
  zelkor_user_interface_process(0);
  showLibraries();
  EXPECT_NE(funcPan(), first);
  EXPECT_EQ(ctrl_attr(funcPan(), first_created, ATTR_TOP), 50);
}

// A library and blocks made in the editor without names, descriptions or icons keep the "0" they
// were made with. Each button shows its name as a block of the program column does, the whole of it
// drawn on its face, with a tooltip; a library without a name is called by its file.
TEST_F(LibraryProgram, ButtonsWithoutIconsShowTheirNamesAndALibraryWithoutANameItsFile) {
  writeLibrary("我的库/蜂鸣器.vlxlib", "0", {{.name = "蜂鸣N次"}, {.name = "LED闪烁", .tips = "闪烁一个灯"}});
  const std::string path = (program / "userlib" / "我的库" / "蜂鸣器.vlxlib").string();
  library::LibraryStore store;
  ASSERT_TRUE(store.read(path));
  store.put("0", library::item_tips, "0");
  store.put("0", library::item_icon, "0");
  ASSERT_TRUE(store.write(path));

  showLibraries();
  EXPECT_EQ(ctrl_text_attr(funcPan(), first_created, ATTR_LABEL_TEXT), "蜂鸣器");
  EXPECT_EQ(rt_test::hoverTooltip(funcPan(), first_created), "蜂鸣器");

  ASSERT_TRUE(rt_test::click(funcPan(), first_created));
  EXPECT_EQ(text(funcPan(), FUNC_PAN_TEXTMSG_USRLIB_NAME), "蜂鸣器");
  EXPECT_EQ(rt_test::hoverTooltip(funcPan(), FUNC_PAN_TEXTMSG_USRLIB_NAME), "蜂鸣器");
  const struct {
    const char* name;
    const char* tooltip;
  } shown[] = {{"蜂鸣N次", "蜂鸣N次"}, {"LED闪烁", "闪烁一个灯"}};
  DisplayPanel(funcPan());
  for (int j = 0; j < 2; ++j) {
    SCOPED_TRACE(j);
    const int button = first_created + j;
    EXPECT_EQ(ctrl_text_attr(funcPan(), button, ATTR_LABEL_TEXT), shown[j].name);
    EXPECT_EQ(rt_test::hoverTooltip(funcPan(), button), shown[j].tooltip);
    // Ink where the same button without its name has none.
    const QImage named = rt_test::grabControl(funcPan(), button);
    SetCtrlAttribute(funcPan(), button, ATTR_LABEL_TEXT, "");
    const QImage blank = rt_test::grabControl(funcPan(), button);
    SetCtrlAttribute(funcPan(), button, ATTR_LABEL_TEXT, shown[j].name);
    ASSERT_FALSE(named.isNull());
    ASSERT_EQ(named.size(), blank.size());
    int inked = 0;
    for (int y = 0; y < named.height(); ++y)
      for (int x = 0; x < named.width(); ++x) inked += named.pixel(x, y) != blank.pixel(x, y);
    EXPECT_GT(inked, 20) << "pixels of the name";
  }
  for (const rt_test::CutText& cut : rt_test::cutTexts(funcPan()))
    EXPECT_TRUE(cut.control != first_created && cut.control != first_created + 1)
        << cut.text << " needs " << cut.needed << " of " << cut.room << " (" << cut.where << ")";
}

TEST(LibraryNames, ALibraryWithoutANameIsCalledByItsFile) {
  const struct {
    const char *name, *entry, *shown;
  } cases[] = {
      {"流水灯库", "\\a.vlxlib", "流水灯库"},
      {"0", "\\a.vlxlib", "a"},
      {"", "\\sub\\深处\\灯.vlxlib", "灯"},
      {"0", "\\嘰嘰.vlxlib", "嘰嘰"},  // a GBK character whose second byte is "\"
      {"0", "\\.vlxlib", ".vlxlib"},
      {"0", "\\readme", "readme"},
  };
  for (const auto& c : cases) EXPECT_EQ(library_panel::shown_library_name(c.name, c.entry), c.shown) << c.entry;
  EXPECT_EQ(library_panel::button_tooltip("灯", "0"), "灯");
  EXPECT_EQ(library_panel::button_tooltip("灯", ""), "灯");
  EXPECT_EQ(library_panel::button_tooltip("灯", "点亮"), "点亮");
}

}  // namespace

namespace {

TEST(SearchElement, FirstMatchingByteAsSignedOrMinusOne) {
  const char bytes[] = {0, 7, static_cast<char>(200), 7, 9};
  EXPECT_EQ(zelkor_search_element(bytes, 7, 5), 1);
  EXPECT_EQ(zelkor_search_element(bytes, static_cast<char>(200), 5), 2);
  EXPECT_EQ(zelkor_search_element(bytes, 9, 4), -1) << "only the first length bytes";
  EXPECT_EQ(zelkor_search_element(bytes, 0, 5), 0);
  EXPECT_EQ(zelkor_search_element(bytes, 5, 5), -1);
}

}  // namespace

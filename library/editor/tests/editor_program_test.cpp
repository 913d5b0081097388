// The library editor through the whole program: real clicks and typing on PROGPAN and its
// pop-ups, files read back through the library core.
#include <QColor>
#include <QImage>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "brivale_uir.h"
#include "fs_name.h"
#include "library/editor/password_entry.h"
#include "library/files/library_file.h"
#include "project_file.h"
#include "program_fixture.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/menus.h"
#include "shell/panels.h"

namespace fs = std::filesystem;

namespace {

// A picture of one colour, so what a control shows can be told from what it shows without it.
void writeSolidBitmap(const fs::path &disk, QRgb colour)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(disk.string()), "BMP")) << disk;
}

QRgb centreOf(int panel, int control)
{
    QImage shown = rt_test::grabControl(panel, control);
    return shown.isNull() ? 0 : shown.pixel(shown.width() / 2, shown.height() / 2) & 0xFFFFFFu;
}

constexpr QRgb kIconColour = 0xC81EAAu;

class LibraryEditorTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(startProgram());
        userlib = programDir() / "userlib";
        fs::create_directories(userlib);
        library_editor_shown = 0;  // the view switch of an earlier test in this process
        ASSERT_TRUE(rt_test::chooseMenuItem(panel_handle(FRONPAN), MENUBAR_show_programe_panel));
    }

    static int editor() { return panel_handle(PROGPAN); }

    std::string text(int control, int panel = editor())
    {
        char buffer[4096] = "";
        GetCtrlVal(panel, control, buffer);
        return buffer;
    }
    int number(int control)
    {
        int value = -1;
        GetCtrlVal(editor(), control, &value);
        return value;
    }
    bool dimmed(int control)
    {
        int value = -1;
        GetCtrlAttribute(editor(), control, ATTR_DIMMED, &value);
        return value != 0;
    }

    void newLibrary(const fs::path &path)
    {
        rt_test::answerFileSelect(VAL_NEW_FILE_SELECTED, path.string());
        ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL_GROUP));
        rt_test::processEvents();
    }
    // Opens through the editor's button; the password prompt is left up.
    void openLibrary(const fs::path &path)
    {
        rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, path.string());
        ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_OPEN_CTRL_LIB));
        rt_test::processEvents();
        ASSERT_EQ(rt_test::topPopup(), panel_handle(PANEL_GPSW));
    }
    void answerPrompt(const std::string &answer)
    {
        int prompt = panel_handle(PANEL_GPSW);
        ASSERT_TRUE(rt_test::typeText(prompt, PANEL_GPSW_STRING, answer));
        ASSERT_TRUE(rt_test::click(prompt, PANEL_GPSW_BTN_OK));
    }
    void setPassword(const std::string &first, const std::string &second)
    {
        ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_PSW));
        int set = panel_handle(PANEL_SPSW);
        ASSERT_EQ(rt_test::topPopup(), set);
        ASSERT_TRUE(rt_test::typeText(set, PANEL_SPSW_STR_PSW1, first));
        ASSERT_TRUE(rt_test::typeText(set, PANEL_SPSW_STR_PSW2, second));
        ASSERT_TRUE(rt_test::click(set, PANEL_SPSW_BTN_OK));
    }
    static library::LibraryStore readBack(const fs::path &path)
    {
        library::LibraryStore store;
        EXPECT_TRUE(store.read(path.string()));
        return store;
    }
    // A library with `blocks` named blocks "b1".. written through the core.
    static void writeLibrary(const fs::path &path, int blocks, const std::string &password_entry = "")
    {
        library::LibraryStore store;
        library::create_header(store);
        store.put("0", library::item_name, "lib");
        for (int k = 1; k <= blocks; ++k) {
            int n = library::add_block(store);
            store.put(std::to_string(n), library::item_name, "b" + std::to_string(n));
            store.put(std::to_string(n), library::item_design_tool, "\\t\\t\\t" + std::to_string(n));
        }
        if (!password_entry.empty()) store.set_password_entry(password_entry);
        ASSERT_TRUE(store.write(path.string()));
    }
    // Sets items of block 1 of a library file through the core.
    static void putBlockItems(const fs::path &path, const std::vector<std::pair<const char *, std::string>> &items)
    {
        auto store = readBack(path);
        for (const auto &[item, value] : items) store.put("1", item, value);
        ASSERT_TRUE(store.write(path.string()));
    }
    std::vector<std::string> selectorItems()
    {
        std::vector<std::string> items;
        for (int k = 0; k < 300; ++k) {
            int index = -1;
            Combo_GetIndexFromValue(editor(), PROGPAN_STR_CTRL_NO, &index, std::to_string(k).c_str());
            if (index < 0) break;
            EXPECT_EQ(index, k);
            items.push_back(std::to_string(k));
        }
        return items;
    }
    bool popupShown(const std::string &text)
    {
        for (const auto &popup : rt_test::popups())
            if (popup.text == text) return true;
        return false;
    }

    fs::path userlib;
};

TEST_F(LibraryEditorTest, BlocksMadeInANewLibraryAreSavedAndShownAgainAfterReopening)
{
    const fs::path path = userlib / "leds.vlxlib";
    { std::ofstream(path) << "an older file of that name"; }
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, path.string());
    rt_test::answerMessageBox(IDYES);  // to replace it
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL_GROUP));
    rt_test::processEvents();
    EXPECT_FALSE(fs::exists(path)) << "the chosen file is replaced; the new library reaches the disk with a save";
    EXPECT_FALSE(dimmed(PROGPAN_BTN_PSW));
    EXPECT_FALSE(dimmed(PROGPAN_BTN_HELP));
    EXPECT_EQ(selectorItems(), (std::vector<std::string>{"0"}));

    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "发光二极管库"));
    ASSERT_TRUE(fs::exists(path));
    {
        auto store = readBack(path);
        EXPECT_EQ(store.get("0", library::item_name), "发光二极管库");
        EXPECT_EQ(store.get("0", library::item_count), "0");
        // The fields keep their resource texts until a block is shown.
        EXPECT_EQ(store.get("0", library::item_function_name), "在这里输入函数名");
    }

    // Block 1: icon, name, tooltip and C text.
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    EXPECT_EQ(text(PROGPAN_STR_CTRL_NO), "1");
    EXPECT_EQ(text(PROGPAN_STR_CTRL_NAME), "0");
    EXPECT_FALSE(dimmed(PROGPAN_BTN_DEL_CTRL));
    EXPECT_FALSE(dimmed(PROGPAN_RING_CTRL_TYPE));
    fs::create_directories(userlib / "leds" / "icons");
    fs::copy_file(fs::path(PROGRAM_DATA_DIR) / "icons" / "open.bmp", userlib / "leds" / "icons" / "led.bmp");
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, (userlib / "leds" / "icons" / "led.bmp").string());
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_SEL_ICO_FILE));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "点亮"));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_TIPS, "点亮一个发光二极管"));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_TEXTBOX_CTRL_CODES, "P1_0 = 0; P1_1 = 1;"));

    // Block 2: a call of led_on(a, b, c) that returns a value, with both flags and a kind.
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_CHECKBOX_CONF_OPTION));
    EXPECT_TRUE(dimmed(PROGPAN_TEXTBOX_CTRL_CODES));
    EXPECT_FALSE(dimmed(PROGPAN_NUM_ADD_INPUT_PARA));
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_CHECKBOX));  // shown block 2 had the return flag off
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_FUCN_NAME, "led_on"));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_NUM_ADD_INPUT_PARA, "3"));
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_CHK_OPEN_SOURCE_FLAG));
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_CHK_CTRL_ENABLE_FLAG));
    ASSERT_TRUE(rt_test::pickRingItem(editor(), PROGPAN_RING_CTRL_TYPE, "子程序开始节点"));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_TEXTBOX_FUNCEXPLAIN, "a: 引脚"));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_AD_URL, "http://example.org/led"));
    EXPECT_FALSE(dimmed(PROGPAN_NUM_ADD_INPUT_PARA)) << "the count undims itself after the preview";

    // The preview: three fields with commas between them, and ")" behind the last.
    int width = 0, left = 0, top = 0, closing = 0;
    GetCtrlAttribute(editor(), PROGPAN_STR_FUCN_NAME, ATTR_WIDTH, &width);
    GetCtrlAttribute(editor(), PROGPAN_STR_FUCN_NAME, ATTR_TOP, &top);
    GetCtrlAttribute(editor(), PROGPAN_TEXTMSG_3, ATTR_LEFT, &closing);
    const std::vector<std::pair<int, std::string>> preview = {
        {PROGPAN_CHK_CTRL_ENABLE_FLAG + 1, "参数0"}, {PROGPAN_CHK_CTRL_ENABLE_FLAG + 2, ","},
        {PROGPAN_CHK_CTRL_ENABLE_FLAG + 3, "参数1"}, {PROGPAN_CHK_CTRL_ENABLE_FLAG + 4, ","},
        {PROGPAN_CHK_CTRL_ENABLE_FLAG + 5, "参数2"}};
    for (const auto &[id, shown] : preview) EXPECT_EQ(text(id), shown) << id;
    GetCtrlAttribute(editor(), PROGPAN_CHK_CTRL_ENABLE_FLAG + 5, ATTR_LEFT, &left);
    EXPECT_EQ(left, width + 30 + 3 * (width + 10) + 2 * 10);
    EXPECT_EQ(closing, left + width + 10);

    fs::create_directories(SCREENSHOT_DIR);
    ASSERT_TRUE(rt_test::grabPanel(editor(), std::string(SCREENSHOT_DIR) + "/library_editor.png"));
    EXPECT_TRUE(rt_test::pictureShows(std::string(SCREENSHOT_DIR) + "/library_editor.png", editor(),
                                      PROGPAN_CHK_CTRL_ENABLE_FLAG + 5));

    {
        auto store = readBack(path);
        EXPECT_EQ(library::block_count(store), 2);
        auto one = library::read_block(store, 1);
        EXPECT_EQ(one.icon, "\\leds\\icons\\led.bmp");
        EXPECT_EQ(one.name, "点亮");
        EXPECT_EQ(one.tips, "点亮一个发光二极管");
        EXPECT_EQ(one.code, "P1_0 = 0; P1_1 = 1;");
        EXPECT_FALSE(one.call_form);
        auto two = library::read_block(store, 2);
        EXPECT_TRUE(two.call_form);
        EXPECT_TRUE(two.returns);
        EXPECT_EQ(two.arguments, 3);
        EXPECT_EQ(two.function_name, "led_on");
        EXPECT_EQ(two.explanation, "a: 引脚");
        EXPECT_EQ(two.web_address, "http://example.org/led");
        EXPECT_EQ(two.kind, 2);
        EXPECT_TRUE(two.open_source_flag);
        EXPECT_TRUE(two.disabled);
        EXPECT_EQ(store.get("2", library::item_code), "0");
    }
    std::string bytes = readBytes(path);
    for (const char *plain : {"led_on", "zelkor_ctrl_name", "example.org"})
        EXPECT_EQ(bytes.find(plain), std::string::npos) << plain;

    // Reopened: the header is shown, the selector lists every block, and each shows as saved.
    openLibrary(path);
    answerPrompt("");
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_EQ(selectorItems(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(text(PROGPAN_STR_CTRL_NAME), "发光二极管库");
    EXPECT_TRUE(dimmed(PROGPAN_BTN_DEL_CTRL));
    ASSERT_TRUE(rt_test::pickRingItem(editor(), PROGPAN_STR_CTRL_NO, "2"));
    EXPECT_EQ(text(PROGPAN_STR_FUCN_NAME), "led_on");
    EXPECT_EQ(number(PROGPAN_NUM_ADD_INPUT_PARA), 3);
    EXPECT_EQ(number(PROGPAN_RING_CTRL_TYPE), 2);
    EXPECT_EQ(number(PROGPAN_CHK_CTRL_ENABLE_FLAG), 1);
    EXPECT_EQ(text(PROGPAN_TEXTBOX_FUNCEXPLAIN), "a: 引脚");
    EXPECT_FALSE(dimmed(PROGPAN_BTN_DEL_CTRL));
    ASSERT_TRUE(rt_test::pickRingItem(editor(), PROGPAN_STR_CTRL_NO, "1"));
    EXPECT_EQ(text(PROGPAN_TEXTBOX_CTRL_CODES), "P1_0 = 0; P1_1 = 1;");
    EXPECT_EQ(text(PROGPAN_STR_CTRL_ICO_PATH), "\\leds\\icons\\led.bmp");
    // The block's icon is on the appearance button: the folder of the picture chosen shows there.
    char image_file[MAX_PATHNAME_LEN] = "";
    GetCtrlAttribute(editor(), PROGPAN_BTN_CTRL_APPEARENCE, ATTR_IMAGE_FILE, image_file);
    EXPECT_TRUE(std::string(image_file).ends_with("leds/icons/led.bmp")) << image_file;
    const QImage shown = rt_test::grabControl(editor(), PROGPAN_BTN_CTRL_APPEARENCE);
    const QColor folder(0xe8, 0xb4, 0x3c);  // the fill of the folder in the picture
    bool folder_shown = false;
    for (int y = 0; y < shown.height() && !folder_shown; ++y)
        for (int x = 0; x < shown.width() && !folder_shown; ++x) {
            const QColor c = shown.pixelColor(x, y);
            folder_shown = std::abs(c.red() - folder.red()) + std::abs(c.green() - folder.green()) +
                               std::abs(c.blue() - folder.blue()) < 24;
        }
    EXPECT_TRUE(folder_shown);
}

// Icons in folders with Chinese names, as a user on a Chinese desktop makes them: the preview
// shows the picture (the path is GBK in the program, UTF-8 on disk).
TEST_F(LibraryEditorTest, IconInAChineseFolderShowsInThePreview)
{
    const fs::path path = userlib / "leds.vlxlib";
    newLibrary(path);
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    EXPECT_NE(centreOf(editor(), PROGPAN_BTN_CTRL_APPEARENCE), kIconColour);
    fs::create_directories(userlib / fs::path(u8"我的库/图标"));
    writeSolidBitmap(userlib / fs::path(u8"我的库/图标/发光二极管.bmp"), kIconColour);
    const std::string chosen = userlib.string() + "/我的库/图标/发光二极管.bmp";
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, chosen);
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_SEL_ICO_FILE));
    EXPECT_EQ(text(PROGPAN_STR_CTRL_ICO_PATH), chosen);
    EXPECT_EQ(centreOf(editor(), PROGPAN_BTN_CTRL_APPEARENCE), kIconColour) << "the chosen icon is not shown";
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "点亮"));
    EXPECT_EQ(library::read_block(readBack(path), 1).icon, "\\我的库\\图标\\发光二极管.bmp");

    // Shown again from the stored form, relative to the user library.
    openLibrary(path);
    answerPrompt("");
    ASSERT_TRUE(rt_test::pickRingItem(editor(), PROGPAN_STR_CTRL_NO, "1"));
    EXPECT_EQ(text(PROGPAN_STR_CTRL_ICO_PATH), "\\我的库\\图标\\发光二极管.bmp");
    EXPECT_EQ(centreOf(editor(), PROGPAN_BTN_CTRL_APPEARENCE), kIconColour) << "the stored icon is not shown";
}

TEST_F(LibraryEditorTest, ViewingAndSavingABlockKeepsItsTextsByteForByte)
{
    const fs::path path = userlib / "texts.vlxlib";
    writeLibrary(path, 1);
    const std::string code = "void f(void)\n{\n\tP1 = 0x0F; /* 注释 */\n}\n";
    const std::string explanation = "第一行\n第二行";
    putBlockItems(path, {{library::item_code, code}, {library::item_explanation, explanation},
                         {library::item_call_form, "1"}, {library::item_argument_count, "2"}});
    openLibrary(path);
    answerPrompt("");
    ASSERT_TRUE(rt_test::pickRingItem(editor(), PROGPAN_STR_CTRL_NO, "1"));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_TIPS, "tips"));
    auto store = readBack(path);
    EXPECT_EQ(store.get("1", library::item_code), code);
    EXPECT_EQ(store.get("1", library::item_explanation), explanation);
    EXPECT_EQ(store.get("1", library::item_argument_count), "2");
}

TEST_F(LibraryEditorTest, DeletingAMiddleBlockMovesTheLaterOnesDownWhole)
{
    const fs::path path = userlib / "three.vlxlib";
    writeLibrary(path, 3);
    {   // Block 2 has an item block 3 lacks: nothing of it may stay.
        auto store = readBack(path);
        store.put("2", library::item_web_address, "http://two");
        ASSERT_TRUE(store.write(path.string()));
    }
    openLibrary(path);
    answerPrompt("");
    ASSERT_TRUE(rt_test::pickRingItem(editor(), PROGPAN_STR_CTRL_NO, "2"));
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_DEL_CTRL));
    EXPECT_EQ(selectorItems(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(text(PROGPAN_STR_CTRL_NO), "2");
    EXPECT_EQ(text(PROGPAN_STR_CTRL_NAME), "b3");
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_TIPS, "moved"));
    auto store = readBack(path);
    EXPECT_EQ(library::block_count(store), 2);
    EXPECT_EQ(store.get("2", library::item_name), "b3");
    EXPECT_EQ(store.get("2", library::item_design_tool), "\\t\\t\\t3");
    EXPECT_EQ(store.get("2", library::item_tips), "moved");
    EXPECT_EQ(store.get("2", library::item_web_address), "");
    EXPECT_FALSE(store.has_section("3"));

    // Deleting down to the header dims the delete button and the kind ring.
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_DEL_CTRL));
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_DEL_CTRL));
    EXPECT_EQ(selectorItems(), (std::vector<std::string>{"0"}));
    EXPECT_TRUE(dimmed(PROGPAN_BTN_DEL_CTRL));
    EXPECT_TRUE(dimmed(PROGPAN_RING_CTRL_TYPE));
    EXPECT_EQ(text(PROGPAN_STR_CTRL_NAME), "lib");
}

TEST_F(LibraryEditorTest, ASetPasswordIsSavedAsADigestAndAskedAtTheNextOpening)
{
    const fs::path path = userlib / "locked.vlxlib";
    newLibrary(path);
    rt_test::answerMessageBox(IDOK);
    setPassword("甲乙", "甲丙");
    EXPECT_TRUE(popupShown("您好！二次输入的密码不正确，请确认！"));
    EXPECT_EQ(rt_test::topPopup(), panel_handle(PANEL_SPSW)) << "the panel stays up";
    ASSERT_TRUE(rt_test::typeText(panel_handle(PANEL_SPSW), PANEL_SPSW_STR_PSW2, "甲乙"));
    ASSERT_TRUE(rt_test::click(panel_handle(PANEL_SPSW), PANEL_SPSW_BTN_OK));
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_EQ(text(PANEL_SPSW_STR_PSW1, panel_handle(PANEL_SPSW)), "") << "fields are emptied on close";
    EXPECT_EQ(number(PROGPAN_BTN_PSW), 0);
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "locked"));

    std::string entry = readBack(path).password_entry();
    EXPECT_TRUE(library_password::is_digest(entry)) << entry;
    EXPECT_EQ(readBytes(path).find("甲乙"), std::string::npos);

    openLibrary(path);
    rt_test::answerMessageBox(IDOK);
    answerPrompt("甲丙");
    EXPECT_TRUE(popupShown("输入密码不正确，请重试！"));
    EXPECT_EQ(rt_test::topPopup(), panel_handle(PANEL_GPSW));
    answerPrompt("甲乙");
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_EQ(text(PANEL_GPSW_STRING, panel_handle(PANEL_GPSW)), "");
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    EXPECT_EQ(text(PROGPAN_STR_CTRL_NO), "1");
}

TEST_F(LibraryEditorTest, CancellingThePromptLeavesNoLibraryOpen)
{
    const fs::path path = userlib / "locked.vlxlib";
    writeLibrary(path, 1, library_password::make_entry("pw"));
    const std::string before = readBytes(path);
    openLibrary(path);
    ASSERT_TRUE(rt_test::click(panel_handle(PANEL_GPSW), PANEL_GPSW_BTN_CANCLE));
    rt_test::processEvents();
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_TRUE(dimmed(PROGPAN_BTN_PSW));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "changed"));
    EXPECT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    EXPECT_EQ(readBytes(path), before);
}

// Older releases check the plain entry byte for byte, so it stays until the password is set anew.
TEST_F(LibraryEditorTest, AnOlderPlainPasswordOpensAndKeepsItsFormUntilSetAgain)
{
    const fs::path path = userlib / "old.vlxlib";
    writeLibrary(path, 1, "oldpw");
    openLibrary(path);
    answerPrompt("oldpw");
    EXPECT_EQ(rt_test::topPopup(), 0);
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_TIPS, "tips"));
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "second"));
    auto store = readBack(path);
    EXPECT_EQ(store.get("0", library::item_tips), "tips");
    EXPECT_EQ(store.get("2", library::item_name), "second");
    EXPECT_EQ(store.password_entry(), "oldpw");

    setPassword("newpw", "newpw");
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "third"));
    std::string entry = readBack(path).password_entry();
    EXPECT_TRUE(library_password::is_digest(entry)) << entry;
    EXPECT_TRUE(library_password::answer_passes(entry, "newpw"));
}

TEST_F(LibraryEditorTest, WithoutAPasswordOnlyTheEmptyAnswerOpens)
{
    const fs::path path = userlib / "open.vlxlib";
    writeLibrary(path, 1);
    openLibrary(path);
    rt_test::answerMessageBox(IDOK);
    answerPrompt("x");
    EXPECT_EQ(rt_test::topPopup(), panel_handle(PANEL_GPSW));
    answerPrompt("");
    EXPECT_EQ(rt_test::topPopup(), 0);
}

TEST_F(LibraryEditorTest, HelpDocumentAndDesignToolAreStoredInTheirShortForms)
{
    const fs::path path = userlib / "tools.vlxlib";
    newLibrary(path);
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_HELP));
    int help = panel_handle(PANEL_HELP);
    ASSERT_EQ(rt_test::topPopup(), help);
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, (programDir() / "docs" / "lib" / "help.chm").string());
    ASSERT_TRUE(rt_test::click(help, PANEL_HELP_BTN_SELECT_FILE));
    ASSERT_TRUE(rt_test::click(help, PANEL_HELP_BTN_OK));
    EXPECT_EQ(rt_test::topPopup(), 0);

    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, (programDir() / "wiz" / "pins" / "IO.exe").string());
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_SEL_ADESING_TOOL));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "io"));
    auto store = readBack(path);
    EXPECT_EQ(store.get("0", library::item_help), "docs\\lib\\help.chm");
    EXPECT_EQ(store.get("1", library::item_design_tool), "\\wiz\\pins\\IO.exe");

    // The stored form shown again splits into itself; an emptied field means no document.
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_HELP));
    EXPECT_EQ(text(PANEL_HELP_STR_HELPFILE_PATH, help), "docs\\lib\\help.chm");
    ASSERT_TRUE(rt_test::click(help, PANEL_HELP_BTN_OK));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "io2"));
    EXPECT_EQ(readBack(path).get("0", library::item_help), "docs\\lib\\help.chm");
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_HELP));
    ASSERT_TRUE(rt_test::typeText(help, PANEL_HELP_STR_HELPFILE_PATH, ""));
    ASSERT_TRUE(rt_test::click(help, PANEL_HELP_BTN_OK));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "io3"));
    EXPECT_EQ(readBack(path).get("0", library::item_help), "");

    // A chosen file whose name holds a control byte the store cannot hold: told, and nothing stored.
    const std::string odd = (programDir() / "wiz" / "a\x01" "b.exe").string();
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, odd);
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_SEL_ADESING_TOOL));
    EXPECT_EQ(rt_test::popups().back().text, "您好！输入的内容中含有无法保存的控制字符，请删除后再试！");
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_HELP));
    SetCtrlVal(help, PANEL_HELP_STR_HELPFILE_PATH, odd.c_str());
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(help, PANEL_HELP_BTN_OK));
    EXPECT_EQ(rt_test::topPopup(), help) << "the help panel stays up";
    ASSERT_TRUE(rt_test::click(help, PANEL_HELP_BTN_CANCLE));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "io4"));
    store = readBack(path);
    EXPECT_EQ(store.get("0", library::item_help), "");
    EXPECT_EQ(store.get("1", library::item_design_tool), "\\wiz\\pins\\IO.exe");
}

TEST_F(LibraryEditorTest, WithNoLibraryOpenNothingIsWritten)
{
    EXPECT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    EXPECT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "x"));
    EXPECT_TRUE(fs::is_empty(userlib));
    // A cancelled file pop-up leaves the editor without a library too.
    rt_test::answerFileSelect(VAL_NO_FILE_SELECTED, "");
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL_GROUP));
    rt_test::processEvents();
    EXPECT_TRUE(dimmed(PROGPAN_BTN_PSW));
    EXPECT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "x"));
    EXPECT_TRUE(fs::is_empty(userlib));
}

TEST_F(LibraryEditorTest, AnUnreadableLibraryIsReportedAndLeftAsItWas)
{
    const fs::path path = userlib / "broken.vlxlib";
    fs::create_directories(path);  // a folder of that name cannot be read as a file
    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, path.string());
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_OPEN_CTRL_LIB));
    rt_test::processEvents();
    EXPECT_TRUE(popupShown("您好！无法读取此库文件，请确认文件是否存在且完好！"));
    EXPECT_EQ(rt_test::topPopup(), 0);
    EXPECT_TRUE(dimmed(PROGPAN_BTN_PSW));
}

// A chosen library path longer than the editor keeps is refused with a message. Cut to fit, it named
// another file: a new library deleted that one and was then written there, an opened one read it.
TEST_F(LibraryEditorTest, ALibraryPathTooLongToKeepIsRefusedAndNothingIsWritten)
{
    // A path of exactly `size` bytes below `base`, ending in ".vlxlib", its folders made.
    auto pathOfSize = [](fs::path folder, std::size_t size) {
        while (size - folder.string().size() - 1 > 250) folder /= std::string(200, 'd');
        fs::create_directories(folder);
        return folder / (std::string(size - folder.string().size() - 1 - 7, 'n') + ".vlxlib");
    };
    // Every file below the user library folder with its bytes.
    auto files = [&] {
        std::map<std::string, std::string> found;
        for (const auto &entry : fs::recursive_directory_iterator(userlib))
            if (entry.is_regular_file()) found[entry.path().string()] = readBytes(entry.path());
        return found;
    };
    const struct {
        int button;
        std::size_t size;
        const char *title;  // of the refusal; nullptr: the path fits
    } cases[] = {
        {PROGPAN_BTN_NEW_CTRL_GROUP, 1000, "brivale-保存库文件提示"},
        {PROGPAN_BTN_NEW_CTRL_GROUP, 1023, "brivale-保存库文件提示"},
        {PROGPAN_BTN_OPEN_CTRL_LIB, 1000, "brivale-打开库文件提示"},
        {PROGPAN_BTN_OPEN_CTRL_LIB, 1023, "brivale-打开库文件提示"},
        {PROGPAN_BTN_NEW_CTRL_GROUP, 999, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + " " + std::to_string(c.size));
        fs::remove_all(userlib / "long");
        const fs::path chosen = pathOfSize(userlib / "long", c.size);
        ASSERT_EQ(chosen.string().size(), c.size);
        const bool opening = c.button == PROGPAN_BTN_OPEN_CTRL_LIB;
        if (opening) writeLibrary(chosen, 1);
        if (c.title) std::ofstream(chosen.string().substr(0, 999)) << "another file";
        const auto before = files();
        rt_test::clearRecords();
        rt_test::answerFileSelect(opening ? VAL_EXISTING_FILE_SELECTED : VAL_NEW_FILE_SELECTED, chosen.string());
        if (c.title) rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(editor(), c.button));
        rt_test::processEvents();
        EXPECT_EQ(rt_test::pendingAnswers(), 0);
        EXPECT_EQ(rt_test::topPopup(), 0) << "no library is opened";
        ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "长路径库"));
        if (!c.title) {
            EXPECT_EQ(readBack(chosen).get("0", library::item_name), "长路径库");
            continue;
        }
        ASSERT_EQ(rt_test::popups().size(), 2u);  // the file pop-up, then the refusal
        EXPECT_EQ(rt_test::popups()[1].text, "您好！文件路径太长，请选择一个较短的路径！");
        EXPECT_EQ(rt_test::popups()[1].title, c.title);
        EXPECT_TRUE(dimmed(PROGPAN_BTN_PSW));
        EXPECT_EQ(files(), before);
    }
}

// A new library named as a file that is there (an earlier library, or a program) asks first, with
// the question of Save As: No leaves the file as it was and opens no library; Yes makes it the new,
// empty library.
TEST_F(LibraryEditorTest, ANewLibraryNamedAsAnExistingFileAsksFirst)
{
    const fs::path earlier = userlib / "旧库.vlxlib";
    writeLibrary(earlier, 2);
    const fs::path program = work / "流水灯.vlx";
    std::ofstream(fsname::path(program.string()), std::ios::binary) << "[130]\r\nzelkor_control_NO = \"13\"\r\n\r\n";
    for (const fs::path &chosen : {earlier, program}) {
        SCOPED_TRACE(chosen.string());
        const std::string before = readBytes(chosen);
        rt_test::clearRecords();
        rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, chosen.string());
        rt_test::answerMessageBox(IDNO);
        ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL_GROUP));
        rt_test::processEvents();
        ASSERT_EQ(rt_test::popups().size(), 2u);  // the file pop-up, then the question
        EXPECT_EQ(rt_test::popups()[1].text, "您好！此文件已存在，确定要替换吗？");
        EXPECT_EQ(rt_test::popups()[1].title, "brivale-保存库文件提示");
        EXPECT_EQ(rt_test::popups()[1].style, static_cast<unsigned>(MB_YESNO | MB_ICONWARNING));
        EXPECT_EQ(readBytes(chosen), before);
        EXPECT_TRUE(dimmed(PROGPAN_BTN_PSW)) << "no library is open";
        ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "新库"));
        EXPECT_EQ(readBytes(chosen), before);
    }

    rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, earlier.string());
    rt_test::answerMessageBox(IDYES);
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL_GROUP));
    rt_test::processEvents();
    EXPECT_FALSE(dimmed(PROGPAN_BTN_PSW));
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "新库"));
    const library::LibraryStore made = readBack(earlier);
    EXPECT_EQ(made.get("0", library::item_name), "新库");
    EXPECT_EQ(library::block_count(made), 0);
}

// Random bytes or a library cut short would read as an empty or partial library; the first edit
// would then overwrite the file with it. A block count no library can hold would fill the
// selector without end.
TEST_F(LibraryEditorTest, AFileThatIsNoWholeLibraryIsRefusedAndLeftAsItWas)
{
    const fs::path path = userlib / "damaged.vlxlib";
    writeLibrary(path, 2, "pw");
    const std::string whole = readBytes(path);
    auto counted = [&](const char *count) {
        library::LibraryStore store = readBack(path);
        store.put("0", library::item_count, count);
        EXPECT_TRUE(store.write(path.string()));
        return readBytes(path);
    };
    struct Case {
        const char *what;
        std::string bytes;
    } cases[] = {
        {"random bytes", std::string("\x8e\x13 gR\xff\x01\xd2\r\n\x7f\x00\x9a", 13)},
        {"cut short", whole.substr(0, whole.size() * 2 / 3)},
        {"count 2147483647", counted("2147483647")},
        {"count negative", counted("-1")},
        {"count one over the limit", counted("100000")},
        // The reader keeps 255 bytes of a line; writing the library back would cut the rest.
        {"a line one byte longer than the reader keeps", ";" + std::string(255, 'x') + "\r\n" + whole},
        {"an item of a megabyte on one line",
         whole.substr(0, whole.find("\r\n") + 2) + "zz = " + std::string(1 << 20, 'y') + "\r\n" +
             whole.substr(whole.find("\r\n") + 2)},
    };
    for (const auto &c : cases) {
        { std::ofstream(path, std::ios::binary) << c.bytes; }
        rt_test::clearRecords();
        rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, path.string());
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_OPEN_CTRL_LIB));
        rt_test::processEvents();
        EXPECT_TRUE(popupShown("您好！此文件已损坏或不是brivale库文件，无法编辑，文件没有改动！\n" + path.string()))
            << c.what;
        EXPECT_EQ(rt_test::topPopup(), 0) << c.what << ": no password prompt";
        EXPECT_TRUE(dimmed(PROGPAN_BTN_PSW)) << c.what;
        EXPECT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
        EXPECT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_NAME, "x"));
        EXPECT_EQ(readBytes(path), c.bytes) << c.what;
    }
}

// A file larger than any library of the format is refused as damaged before it is read (a sparse
// file: read, it took hours, and the child's alarm stops that).
TEST_F(LibraryEditorTest, AFileLargerThanAnyLibraryIsRefusedUnread)
{
    const fs::path path = userlib / "huge.vlxlib";
    std::ofstream(path).close();
    const auto size = static_cast<std::uintmax_t>(zelkor_largest_file_size) + 1;
    fs::resize_file(path, size);
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the run-time has threads of its own
    EXPECT_EXIT(
        {
            alarm(30);
            rt_test::answerFileSelect(VAL_EXISTING_FILE_SELECTED, path.string());
            rt_test::answerMessageBox(IDOK);
            rt_test::click(editor(), PROGPAN_BTN_OPEN_CTRL_LIB);
            rt_test::processEvents();
            const bool refused =
                popupShown("您好！此文件已损坏或不是brivale库文件，无法编辑，文件没有改动！\n" + path.string()) &&
                rt_test::topPopup() == 0 && fs::file_size(path) == size;
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The library's folder is gone (moved away by the user): every edit fails to be written, and
// every one is told, not only the first.
TEST_F(LibraryEditorTest, EveryFailedWriteIsReported)
{
    const fs::path folder = userlib / "mine";
    fs::create_directories(folder);
    const fs::path path = folder / "one.vlxlib";
    writeLibrary(path, 1);
    openLibrary(path);
    answerPrompt("");
    ASSERT_TRUE(rt_test::pickRingItem(editor(), PROGPAN_STR_CTRL_NO, "1"));
    fs::rename(folder, userlib / "moved");
    for (const char *tips : {"one", "two", "three"}) {
        SCOPED_TRACE(tips);
        rt_test::clearRecords();
        rt_test::answerMessageBox(IDOK);
        ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_TIPS, tips));
        EXPECT_TRUE(popupShown("您好！库文件无法写入，您的修改没有保存，请检查文件路径！"));
        EXPECT_EQ(rt_test::pendingAnswers(), 0);
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(LibraryEditorTest, EditsAreSavedOnlyIntoTheShownBlockAndOnlyWhole)
{
    const fs::path path = userlib / "two.vlxlib";
    writeLibrary(path, 2);
    openLibrary(path);
    answerPrompt("");
    ASSERT_TRUE(rt_test::pickRingItem(editor(), PROGPAN_STR_CTRL_NO, "1"));
    rt_test::typeText(editor(), PROGPAN_STR_CTRL_NO, "9");
    EXPECT_EQ(text(PROGPAN_STR_CTRL_NO), "1") << "the selector goes back to the block shown";
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_TIPS, "one"));
    auto store = readBack(path);
    EXPECT_FALSE(store.has_section("9"));
    EXPECT_EQ(store.get("1", library::item_tips), "one");

    // A pasted control byte the store cannot hold: the edit is refused with a message, and no field
    // of the block is saved without it.
    const std::string name_before = store.get("1", library::item_name);
    SetCtrlVal(editor(), PROGPAN_STR_CTRL_NAME, "a\x01" "b");
    rt_test::answerMessageBox(IDOK);
    ASSERT_TRUE(rt_test::typeText(editor(), PROGPAN_STR_CTRL_TIPS, "two"));
    EXPECT_EQ(rt_test::popups().back().text, "您好！输入的内容中含有无法保存的控制字符，请删除后再试！");
    store = readBack(path);
    EXPECT_EQ(store.get("1", library::item_name), name_before);
    EXPECT_EQ(store.get("1", library::item_tips), "one");
}

// What the editor puts into its fields is on screen once the event loop has run, not only after the
// mouse passes over them: picking a block fills the code box, a new block empties the explanation.
TEST_F(LibraryEditorTest, TextsPutIntoTheFieldsAreOnScreenWhenTheLoopHasRun)
{
    const fs::path path = userlib / "painted.vlxlib";
    writeLibrary(path, 1);
    const std::string code = "void f(void)\n{\n\tP1 = 0x0F; /* 注释 */\n}\n";
    const std::string explanation = "第一行\n第二行";
    putBlockItems(path, {{library::item_code, code}, {library::item_explanation, explanation}});
    openLibrary(path);
    answerPrompt("");
    rt_test::processEvents();
    const int fields[] = {PROGPAN_TEXTBOX_CTRL_CODES, PROGPAN_TEXTBOX_FUNCEXPLAIN};
    for (int field : fields) EXPECT_TRUE(rt_test::showsAsDrawn(editor(), field)) << "block 0";

    ASSERT_TRUE(rt_test::pickRingItem(editor(), PROGPAN_STR_CTRL_NO, "1"));
    rt_test::processEvents();
    EXPECT_EQ(text(PROGPAN_TEXTBOX_CTRL_CODES), code);
    for (int field : fields) EXPECT_TRUE(rt_test::showsAsDrawn(editor(), field)) << "block 1 picked";

    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    rt_test::processEvents();
    EXPECT_EQ(text(PROGPAN_TEXTBOX_FUNCEXPLAIN), "");
    for (int field : fields) EXPECT_TRUE(rt_test::showsAsDrawn(editor(), field)) << "block 2 added";
}

}  // namespace

// Ctrl+E, pressed on the keyboard with the cursor put by a click into each text field of the
// editor, goes back to the program, also when that click left another field typed in: leaving it
// saves the block, which brings the busy window up and down, and a window manager gives that window
// the keyboard when it is gone already.
TEST_F(LibraryEditorTest, CtrlEGoesBackToTheProgramFromEveryTextField)
{
    newLibrary(userlib / "按键.vlxlib");
    ASSERT_TRUE(rt_test::click(editor(), PROGPAN_BTN_NEW_CTRL));
    const int fronpan = panel_handle(FRONPAN);
    const int fields[] = {PROGPAN_TEXTBOX_FUNCEXPLAIN, PROGPAN_TEXTBOX_CTRL_CODES, PROGPAN_STR_CTRL_NAME,
                          PROGPAN_STR_AD_URL, PROGPAN_STR_CTRL_TIPS};
    int typed_in = PROGPAN_STR_CTRL_TIPS;
    for (int field : fields) {
        SCOPED_TRACE(field);
        ASSERT_EQ(library_editor_shown, 1);
        ASSERT_TRUE(rt_test::clickOnScreen(editor(), typed_in));
        ASSERT_TRUE(rt_test::waitFor([] { return rt_test::keyboardIn(editor()); }));
        ASSERT_TRUE(rt_test::pressKeysOnScreen("A"));
        ASSERT_TRUE(rt_test::clickOnScreen(editor(), field));
        rt_test::waitFor([] { return false; }, 300);  // the window system's late words arrive
        ASSERT_TRUE(rt_test::pressKeysOnScreen("Ctrl+E"));
        EXPECT_TRUE(rt_test::waitFor([] { return library_editor_shown == 0; })) << "Ctrl+E did nothing";
        if (library_editor_shown == 0) {
            ASSERT_TRUE(rt_test::chooseMenuItem(fronpan, MENUBAR_show_programe_panel));
        }
        typed_in = field;
    }
}

// What the program column shows, read from the screen in the plain look and in every skin that
// ships: blocks after clicks, comment labels. Also run on an X server (see CMakeLists).
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <QImage>

#include "brivale_uir.h"
#include "program_fixture.h"
#include "shell/column/program_list.h"
#include "runtime.h"
#include "runtime_testing.h"
#include "shell/column/column_links.h"
#include "shell/column/column_store.h"
#include "shell/column/column_text.h"
#include "shell/panels.h"
#include "skin.h"

namespace fs = std::filesystem;

namespace {

// The plain look ("") and every skin that ships.
std::vector<std::string> everyLook()
{
    std::vector<std::string> looks = {""};
    for (const auto &entry : fs::directory_iterator(PROGRAM_DATA_DIR))
        if (entry.path().extension() == ".urf") looks.push_back(entry.path().string());
    std::sort(looks.begin() + 1, looks.end());
    return looks;
}

std::string lookName(const std::string &look) { return look.empty() ? "plain look" : fs::path(look).stem().string(); }

void useLook(const std::string &look)
{
    if (look.empty()) SkinRemove();
    else SkinApply(look.c_str(), 1, "", 1, 0, 0);
}

struct PlainAfterwards {
    ~PlainAfterwards() { SkinRemove(); }
};

int brightness(QRgb pixel) { return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000; }

// Whether two pictures of one block are drawn alike: hardly a pixel clearly otherwise (a pressed
// block differs in most of its face, one held down in its frame and the place of its picture).
::testing::AssertionResult drawnAlike(const QImage &now, const QImage &before)
{
    if (now.isNull() || now.size() != before.size()) return ::testing::AssertionFailure() << "no picture";
    long changed = 0;
    const long pixels = static_cast<long>(now.width()) * now.height();
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x) changed += std::abs(brightness(now.pixel(x, y)) - brightness(before.pixel(x, y))) >= 40;
    if (changed * 200 < pixels) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << changed << " of " << pixels << " pixels drawn clearly otherwise";
}

// The block as the screen shows it and as it draws itself now (a block held down shows so at its
// next paint).
struct BlockLook {
    QImage shown, drawn;
};
BlockLook blockLook(int panel, int block)
{
    SetActiveCtrl(panel, BTN_EXPALINATION);  // a focused block is drawn with a focus frame
    return {rt_test::shownOnScreen(panel, block), rt_test::grabControl(panel, block).convertToFormat(QImage::Format_ARGB32)};
}

::testing::AssertionResult looksAlike(const BlockLook &now, const BlockLook &before)
{
    if (auto shown = drawnAlike(now.shown, before.shown); !shown) return shown << " on screen";
    if (auto drawn = drawnAlike(now.drawn, before.drawn); !drawn) return drawn << " drawn afresh";
    return ::testing::AssertionSuccess();
}

// Relative luminance and contrast ratio of two colours (1 to 21), as readability is measured.
double luminance(QRgb pixel)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a label's text with its box: the box is the colour most of the label has, the
// text the pixel that stands out from it most.
double textContrast(const QImage &label)
{
    std::map<QRgb, long> counts;
    for (int y = 0; y < label.height(); ++y)
        for (int x = 0; x < label.width(); ++x) ++counts[label.pixel(x, y) | 0xFF000000u];
    if (counts.empty()) return 0;
    const QRgb box = std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    double most = 1;
    for (const auto &[colour, n] : counts) most = std::max(most, contrast(colour, box));
    return most;
}

const std::vector<FixtureBlock> commented_blocks = {
    {"1", "system initialize", "初始化单片机", "16"},
    {"13", "if start", "如果按键按下", "17"},
    {"14", "if end", "结束判断", "18"},
};

// The button of the block at this place in the column.
int blockButton(int position) { return column::stored_control_id(project_store, column::block_section(position)); }

}  // namespace

// A block shows no toggle state: after a click, or a double click that opens its dialog, and after
// that dialog is closed, the screen shows it as before, in every look. The palette's edit toggles
// still look pressed while armed (tested with the palette).
TEST_F(ProgramTest, ABlockLooksTheSameAfterAClickAndADoubleClick)
{
    const fs::path project = writeProject("zelkor.vlx", commented_blocks);
    fs::current_path(PROGRAM_DATA_DIR);  // the pictures are relative to the current directory
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    const int fronpan = panel_handle(FRONPAN);
    const int withDialog = blockButton(1), withoutDialog = blockButton(2);
    ASSERT_GT(withDialog, 0);
    ASSERT_GT(withoutDialog, 0);
    PlainAfterwards plain;
    for (const std::string &look : everyLook()) {
        SCOPED_TRACE(lookName(look));
        useLook(look);
        for (int block : {withDialog, withoutDialog}) {
            const BlockLook before = blockLook(fronpan, block);
            ASSERT_TRUE(rt_test::click(fronpan, block));
            EXPECT_TRUE(looksAlike(blockLook(fronpan, block), before)) << "block " << block << " clicked";
        }
        const BlockLook before = blockLook(fronpan, withDialog);
        ASSERT_TRUE(rt_test::doubleClick(fronpan, withDialog));
        const int dialog = rt_test::topPopup();
        ASSERT_EQ(dialog, panel_handle(PANEL_IF_S)) << "the block's dialog came up";
        EXPECT_TRUE(looksAlike(blockLook(fronpan, withDialog), before)) << "dialog up";
        HidePanel(dialog);
        zelkor_edit_finish();
        EXPECT_TRUE(looksAlike(blockLook(fronpan, withDialog), before)) << "dialog closed";
    }
}

// The comments shown beside the blocks are readable in every look: their text stands out from
// their white box as ordinary text does (a contrast of at least 4.5 to 1).
TEST_F(ProgramTest, CommentLabelsAreReadableInEveryLook)
{
    const fs::path project = writeProject("zelkor.vlx", commented_blocks);
    ASSERT_TRUE(startProgram());
    openThroughMenu(project);
    const int fronpan = panel_handle(FRONPAN);
    for (int line = 0; line < static_cast<int>(commented_blocks.size()); ++line)
        ASSERT_TRUE(rt_test::tickListLine(fronpan, LISTBOX_CTRLS, line));
    ASSERT_EQ(comment_label_count(), static_cast<int>(commented_blocks.size()));
    PlainAfterwards plain;
    for (const std::string &look : everyLook()) {
        useLook(look);
        for (int i = 0; i < comment_label_count(); ++i) {
            const QImage label = rt_test::shownOnScreen(fronpan, comment_label_id(i));
            ASSERT_FALSE(label.isNull()) << lookName(look) << ", label " << i;
            EXPECT_GE(textContrast(label), 4.5) << lookName(look) << ", label " << i;
        }
    }
}

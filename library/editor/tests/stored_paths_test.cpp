#include <gtest/gtest.h>

#include "library/editor/stored_paths.h"

using library_paths::short_form;

TEST(StoredPaths, ShortFormsOfChosenFiles)
{
    struct Case {
        const char *chosen;
        bool leading;
        const char *stored;
    } cases[] = {
        {"/opt/brivale/userlib/leds/icons/led.bmp", true, "\\leds\\icons\\led.bmp"},
        {"/opt/brivale/wiz/pins/IO.exe", true, "\\wiz\\pins\\IO.exe"},
        {"/opt/brivale/docs/lib/help.chm", false, "docs\\lib\\help.chm"},
        {"C:\\brivale\\docs\\lib\\help.chm", false, "docs\\lib\\help.chm"},
        // The stored short form splits into itself, so OK without browsing keeps it.
        {"docs\\lib\\help.chm", false, "docs\\lib\\help.chm"},
        {"/opt/程序/库/帮助.chm", false, "程序\\库\\帮助.chm"},
    };
    for (const auto &c : cases) EXPECT_EQ(short_form(c.chosen, c.leading, 999), c.stored) << c.chosen;
}

TEST(StoredPaths, PartsLongerThanTheLimitAreCut)
{
    std::string long_name(300, 'a');
    EXPECT_EQ(short_form("/x/y/" + long_name, true, 259), "\\x\\y\\" + std::string(259, 'a'));
}

// The board's settings file as another editor saves it.
#include "launcher_fixture.h"

namespace {

// A settings file saved in UTF-8 by another editor: the message names the file and the line, and
// no build runs.
TEST_F(Launcher, ASettingsLineThatIsNoGbkIsNamed)
{
    fakeBuild(std::string("printf '") + kImage + "' > 2.hex");
    const fs::path settings = programDirectory() / "board_build.txt";
    std::ofstream(settings) << "# the test's fake board build\n./fake_build.sh\n"
                            << reinterpret_cast<const char *>(u8"/home/用户/开发板") << "\n";
    rt_test::answerMessageBox(IDOK);
    EXPECT_EQ(runLauncher(), 0);
    auto boxes = shown("MessageBoxA");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "您好！开发板编译设置文件“" + settings.string() +
                                 "”第3行不是GBK编码的文字，编译没有开始。请用GBK编码保存此文件后再试！");
    EXPECT_EQ(boxes[0].title, kNoHexCaption);
    EXPECT_TRUE(shown("FileSelectPopup").empty());
    EXPECT_FALSE(fs::exists("2.hex"));
}

}  // namespace

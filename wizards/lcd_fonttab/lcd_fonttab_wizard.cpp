#include "lcd_fonttab_wizard.h"

#include "lcd_fonttab_text.h"
#include "lcd_fonttab_uir.h"
#include "runtime.h"

namespace {

constexpr WizardPanel kWizard{"lcd_fonttab.uir", "BRIVALE-液晶字库辅助设计工具", SitePlace::Suffix, TEXTMSG};

int Zelkor_GenerateLcdCodes_Callback(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    ResetTextBox(panel, TEXTBOX, "");
    // At most 99 bytes are taken, never half a character.
    char input[100] = "";
    GetCtrlVal(panel, STR_INPUT, input);
    if (input[0] == '\0') {
        MessageBoxA(nullptr, "您好，信息为空，不能转换，谢谢！", "brivale信息为空提示信息", MB_OK | MB_ICONWARNING);
        return 0;
    }
    wizard_show_text(panel, TEXTBOX, lcd_font_table(input));
    return 0;
}

int Zelkor_RightClickCallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event == EVENT_RIGHT_CLICK)
        wizard_copy_output(panel, control,
                           {1000, Confirm::WarningBox, "brivale信息复制成功提示信息", "您好，信息复制成功，谢谢！",
                            "brivale信息复制提示信息", "您好，信息为空不能复制，请产生有效字库再复制，谢谢！"});
    return 0;
}

int quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    return wizard_quit(event);
}

}  // namespace

RT_CALLBACK(Zelkor_GenerateLcdCodes_Callback);
RT_CALLBACK(Zelkor_RightClickCallBack);
RT_CALLBACK(quit);

int lcd_fonttab_open(int argc, char *argv[])
{
    return wizard_open(argc, argv, kWizard);
}

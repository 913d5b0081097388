#include "brt_uart.h"

#include "brt_text.h"
#include "brt_uart_uir.h"
#include "runtime.h"
#include "wizard_frame.h"

int brt_uart_open(int argc, char *argv[])
{
    return wizard_open(argc, argv, {"brt_uart.uir", "串口波特率计算---", SitePlace::Suffix, TEXTMSG});
}

int Zelkor_GenerateComCode_Callback(int panel, int control, int event, void *callbackData, int eventData1,
                                    int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    unsigned baud = 0, crystal = 0;
    int twelveT = 0;
    GetCtrlVal(panel, NUMERIC_BAUDRATE, &baud);
    GetCtrlVal(panel, NUMERIC_CRYSTAL, &crystal);
    GetCtrlVal(panel, CHECKBOX, &twelveT);
    BrtSetting setting = brt_setting(baud, crystal, twelveT != 0);
    wizard_show_text(panel, TEXTBOX, brt_uart_text(setting.reload, twelveT != 0));
    SetCtrlVal(panel, NUMERIC_ERROR, setting.errorPercent);
    return 0;
}
RT_CALLBACK(Zelkor_GenerateComCode_Callback);

int Zelkor_TextBoxRightsClick_Callback(int panel, int control, int event, void *callbackData, int eventData1,
                                       int eventData2)
{
    if (event == EVENT_RIGHT_CLICK)
        wizard_copy_output(panel, control,
                           {1000, Confirm::Popup, "代码拷贝成功！", "代码拷贝成功，请在目标处按CTRL+V粘贴！"});
    return 0;
}
RT_CALLBACK(Zelkor_TextBoxRightsClick_Callback);

int Quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    return wizard_quit(event);
}
RT_CALLBACK(Quit);

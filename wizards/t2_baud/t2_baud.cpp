#include "t2_baud.h"

#include "runtime.h"
#include "t2_baud_uir.h"
#include "t2_text.h"
#include "wizard_frame.h"

int t2_baud_open(int argc, char *argv[])
{
    return wizard_open(argc, argv, {"t2_baud.uir", "--串口参数设置", SitePlace::Prefix, TEXTMSG_ZELKOR});
}

int Zelkor_GenerateCodeCallback(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    ResetTextBox(panel, TEXTBOX_CODE, "");
    char reload[100] = "";
    GetCtrlVal(panel, RING_BAUD, reload);
    SetCtrlVal(panel, TEXTBOX_CODE, t2_baud_text(reload).c_str());
    return 0;
}
RT_CALLBACK(Zelkor_GenerateCodeCallback);

int Zelkor_TexboxCodeCallback(int panel, int control, int event, void *callbackData, int eventData1,
                              int eventData2)
{
    if (event == EVENT_RIGHT_CLICK)
        wizard_copy_output(panel, control,
                           {5000, Confirm::Popup, "内容拷贝成功", "代码已被成功拷贝，请将内容在目录处粘贴！"});
    return 0;
}
RT_CALLBACK(Zelkor_TexboxCodeCallback);

int Zelkor_Quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    return wizard_quit(event);
}
RT_CALLBACK(Zelkor_Quit);

#include "adc_convert.h"

#include "runtime.h"
#include "usbpipe.h"

namespace {
constexpr int kValueDisplay = 4;
constexpr int kChart = 5;
constexpr int kSampleTimer = 8;
constexpr int kOutputValue = 9;
constexpr int kTimeout = 1000;
}  // namespace

int Zelkor_StartSampleCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                               int eventData2)
{
    if (event == EVENT_COMMIT) SetCtrlAttribute(panel, kSampleTimer, ATTR_ENABLED, 1);
    return 0;
}
RT_CALLBACK(Zelkor_StartSampleCallBack);

int Zelkor_StopSampleCallBack(int panel, int control, int event, void *callbackData, int eventData1,
                              int eventData2)
{
    if (event == EVENT_COMMIT) SetCtrlAttribute(panel, kSampleTimer, ATTR_ENABLED, 0);
    return 0;
}
RT_CALLBACK(Zelkor_StopSampleCallBack);

// One sample per tick. Results are not looked at: a failed read leaves the answer as the vendor
// library left it (zeros when nothing came), and that code is plotted.
int Zelkor_AdSampleTimerCallback(int panel, int control, int event, void *callbackData, int eventData1,
                                 int eventData2)
{
    if (event != EVENT_TIMER_TICK) return 0;
    adc1::Message request{}, answer{};
    request[0] = adc1::kCommandSendCode;
    int writeStatus = 0, readStatus = 0;
    zelkor_usb20_pipe1_write(request.data(), &writeStatus, kTimeout);
    zelkor_usb20_pipe1_read(answer.data(), &readStatus, kTimeout);
    double value = adc1::codeToValue(adc1::adCode(answer));
    PlotStripChartPoint(panel, kChart, value);
    SetCtrlVal(panel, kValueDisplay, value);
    return 0;
}
RT_CALLBACK(Zelkor_AdSampleTimerCallback);

int Zelkor_DO_Callback(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    int value = 0;
    GetCtrlVal(panel, kOutputValue, &value);
    adc1::Message message = adc1::digitalOutputMessage(value);
    int writeStatus = 0;
    zelkor_usb20_pipe1_write(message.data(), &writeStatus, kTimeout);
    return 0;
}
RT_CALLBACK(Zelkor_DO_Callback);

int Quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event == EVENT_COMMIT) QuitUserInterface(0);
    return 0;
}
RT_CALLBACK(Quit);

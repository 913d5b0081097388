#include "dio_bytes.h"

#include "runtime.h"
#include "usbpipe.h"

namespace {
constexpr int kTimeout = 1000;
}

// One exchange per press: the switches go out as four bytes, then the 64-byte pair; the first two
// bytes that come back light the LEDs. Results are not looked at: after a failed read the LEDs
// show whatever the input message holds.
int Zelkor_StartSample_CallBack(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    unsigned char message16[16] = {}, message64[64] = {}, input64[64] = {};
    int writeStatus = 0, readStatus = 0;

    for (std::size_t k = 0; k < usbdio::kOutputSwitches.size(); ++k) {
        std::array<int, usbdio::kSwitchesPerByte> states{};
        for (int i = 0; i < usbdio::kSwitchesPerByte; ++i)
            GetCtrlVal(panel, usbdio::kOutputSwitches[k][i], &states[i]);
        message16[k] = usbdio::packSwitches(states);
    }
    zelkor_usb20_pipe1_write(message16, &writeStatus, kTimeout);
    zelkor_usb20_pipe2_write(message64, &writeStatus, kTimeout);
    zelkor_usb20_pipe2_read(input64, &readStatus, kTimeout);

    for (std::size_t j = 0; j < usbdio::kInputLeds.size(); ++j)
        for (int i = 0; i < usbdio::kSwitchesPerByte; ++i)
            SetCtrlVal(panel, usbdio::kInputLeds[j][i], usbdio::ledValue(input64[j], i));
    return 0;
}
RT_CALLBACK(Zelkor_StartSample_CallBack);

int Quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event == EVENT_COMMIT) QuitUserInterface(0);
    return 0;
}
RT_CALLBACK(Quit);

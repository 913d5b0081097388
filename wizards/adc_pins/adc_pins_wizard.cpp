#include "adc_pins_wizard.h"

#include "adc_pins_text.h"
#include "adc_pins_uir.h"
#include "runtime.h"

namespace {

constexpr WizardPanel kWizard{"adc_pins.uir", "AD管脚初始化--", SitePlace::Suffix, TEXTMSG};

// The LED of each pin of port 1, P1.7 first.
const struct {
    int led;
    int pin;
} kPinLeds[] = {
    {LED_P17, 7}, {LED_P10, 0}, {LED_P11, 1}, {LED_P12, 2},
    {LED_P13, 3}, {LED_P14, 4}, {LED_P15, 5}, {LED_P16, 6},
};

int Zelkor_GenerateCode_Callback(int panel, int control, int event, void *callbackData, int eventData1,
                                 int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    unsigned analog_pins = 0;
    for (const auto &p : kPinLeds) {
        int lit = 0;
        GetCtrlVal(panel, p.led, &lit);
        if (lit) analog_pins |= 1u << p.pin;
    }
    wizard_show_text(panel, TEXTBOX_CODE, adc_pins_text(static_cast<unsigned char>(analog_pins)));
    return 0;
}

int Zelkor_TextBoxCode_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2)
{
    if (event == EVENT_RIGHT_CLICK)
        wizard_copy_output(panel, control,
                           {1000, Confirm::Popup, "代码复制成功！", "代码复制成功，请在目标处按键盘CTRL+V粘贴！"});
    return 0;
}

int Quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    return wizard_quit(event);
}

}  // namespace

RT_CALLBACK(Zelkor_GenerateCode_Callback);
RT_CALLBACK(Zelkor_TextBoxCode_callback);
RT_CALLBACK(Quit);

int adc_pins_open(int argc, char *argv[])
{
    return wizard_open(argc, argv, kWizard);
}

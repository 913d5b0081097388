#include "c51_pins_wizard.h"

#include "c51_pins_text.h"
#include "c51_pins_uir.h"
#include "runtime.h"

namespace {

constexpr WizardPanel kWizard{"c51_pins.uir", "器件管脚连接配置", SitePlace::PrefixAndKit, TEXTMSG};

// The ring of each signal and the pin it starts on.
const struct {
    int ring;
    std::string C51Wiring::*signal;
    const char *start;
} kSignalRings[] = {
    {RING_CS, &C51Wiring::lcd_cs, "P4^2"},
    {RING_SID, &C51Wiring::lcd_sid, "P4^0"},
    {RING_SCLK, &C51Wiring::lcd_sclk, "P4^1"},
    {RING_HC595_SH_CP, &C51Wiring::hc595_sh_cp, "P4^2"},
    {RING_HC595_ST_CP, &C51Wiring::hc595_st_cp, "P4^1"},
    {RING_HC595_DS, &C51Wiring::hc595_ds, "P4^0"},
    {RING_DQ, &C51Wiring::ds18b20_dq, "P4^3"},
};

int Zelkor_GenerateCodeCallback(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    ResetTextBox(panel, TEXTBOX_CODE, "");
    C51Wiring wiring;
    for (const auto &s : kSignalRings) {
        char pin[1000] = "";
        GetCtrlVal(panel, s.ring, pin);
        wiring.*s.signal = pin;
    }
    wizard_show_text(panel, TEXTBOX_CODE, c51_pins_text(wiring));
    return 0;
}

int Zelkor_RightClickTextBoxCallback(int panel, int control, int event, void *callbackData, int eventData1,
                                     int eventData2)
{
    if (event == EVENT_RIGHT_CLICK)
        wizard_copy_output(panel, control,
                           {10000, Confirm::Popup, "代码成功拷贝到剪贴板", "代码成功复制，请到目标处粘贴！"});
    return 0;
}

int quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    return wizard_quit(event);
}

}  // namespace

RT_CALLBACK(Zelkor_GenerateCodeCallback);
RT_CALLBACK(Zelkor_RightClickTextBoxCallback);
RT_CALLBACK(quit);

// The seven rings get their pins from the one table and start on their signal's pin.
int c51_pins_open(int argc, char *argv[])
{
    int panel = wizard_open(argc, argv, kWizard);
    if (panel < 0) return panel;
    for (const auto &s : kSignalRings) {
        for (const auto &item : c51_pin_items())
            InsertListItem(panel, s.ring, -1, item.label.c_str(), item.value.c_str());
        SetCtrlVal(panel, s.ring, s.start);
    }
    return panel;
}

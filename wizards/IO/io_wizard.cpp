#include "io_wizard.h"

#include "IO_uir.h"
#include "io_text.h"
#include "runtime.h"
#include "wizard_frame.h"

#include <array>

namespace {

constexpr WizardPanel kIo{"IO.uir", "-可扩展可编程多功能采集卡引脚功能配置", SitePlace::Prefix, 0, false};

// The rings of each register, in pin order.
constexpr std::array<std::array<int, 16>, 3> kRegisterRings{{
    {RING_P00, RING_P01, RING_P02, RING_P03, RING_P04, RING_P05, RING_P06, RING_P07, RING_P08, RING_P09,
     RING_P010, RING_P011, RING_P012, RING_P013, RING_P014, RING_P015},
    {RING_P016, RING_P017, RING_P018, RING_P019, RING_P020, RING_P021, RING_P022, RING_P023, RING_P024,
     RING_P025, RING_P026, RING_P027, RING_P028, RING_P029, RING_P030, RING_P031},
    {RING_P116, RING_P117, RING_P118, RING_P119, RING_P120, RING_P121, RING_P122, RING_P123, RING_P124,
     RING_P125, RING_P126, RING_P127, RING_P128, RING_P129, RING_P130, RING_P131},
}};

std::uint32_t register_word(int panel, const std::array<int, 16> &rings)
{
    std::array<int, 16> values{};
    for (unsigned k = 0; k < rings.size(); ++k) {
        values[k] = 1;
        GetCtrlVal(panel, rings[k], &values[k]);
    }
    return pinsel_word(values);
}

void save_state(int panel) { SavePanelState(panel, kIoStateFile, 0); }
void recall_state(int panel) { RecallPanelState(panel, kIoStateFile, 0); }

int copy_output(int panel, int control, int event)
{
    if (event == EVENT_COMMIT || event == EVENT_LEFT_CLICK || event == EVENT_RIGHT_CLICK)
        wizard_copy_output(panel, control,
                           {10000, Confirm::Popup, (std::string(wizard_site_address()) + "复制信息成功提示").c_str(),
                            "内容复制成功,请将内容粘贴到指定位置!"});
    return 0;
}

}  // namespace

int io_open(int argc, char *argv[])
{
    int panel = wizard_open(argc, argv, kIo);
    if (panel >= 0) recall_state(panel);
    return panel;
}

int zelkor_btn_generate_P0P1_value_callback(int panel, int control, int event, void *callbackData,
                                            int eventData1, int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    ResetTextBox(panel, TEXTBOX_P0, "");
    ResetTextBox(panel, TEXTBOX_P1, "");
    std::uint32_t pinsel0 = register_word(panel, kRegisterRings[0]);
    std::uint32_t pinsel1 = register_word(panel, kRegisterRings[1]);
    std::uint32_t pinsel2 = register_word(panel, kRegisterRings[2]);
    SetCtrlVal(panel, TEXTBOX_P0, pinsel_port0_text(pinsel0, pinsel1).c_str());
    SetCtrlVal(panel, TEXTBOX_P1, pinsel_port1_text(pinsel2).c_str());
    return 0;
}
RT_CALLBACK(zelkor_btn_generate_P0P1_value_callback);

int zelkor_TEXTBOX_P0_callback(int panel, int control, int event, void *callbackData, int eventData1,
                               int eventData2)
{
    return copy_output(panel, control, event);
}
RT_CALLBACK(zelkor_TEXTBOX_P0_callback);

int zelkor_TEXTBOX_P1_callback(int panel, int control, int event, void *callbackData, int eventData1,
                               int eventData2)
{
    return copy_output(panel, control, event);
}
RT_CALLBACK(zelkor_TEXTBOX_P1_callback);

int quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event == EVENT_COMMIT) save_state(panel);
    return wizard_quit(event);
}
RT_CALLBACK(quit);

// The close box keeps the choices but leaves the program running.
int zelkor_panel_callback(int panel, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event == EVENT_CLOSE) save_state(panel);
    return 0;
}
RT_CALLBACK(zelkor_panel_callback);

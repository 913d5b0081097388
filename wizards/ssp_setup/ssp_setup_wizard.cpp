#include "ssp_setup_wizard.h"

#include "runtime.h"
#include "ssp_setup_text.h"
#include "ssp_setup_uir.h"

namespace {

constexpr WizardPanel kWizard{"ssp_setup.uir", "brivale-ssp接口配置", SitePlace::None, 0};

// The ring of each field.
const struct {
    int ring;
    int SspSettings::*field;
} kFieldRings[] = {
    {RING_CPHA, &SspSettings::clock_phase},
    {RING_CPOL, &SspSettings::clock_polarity},
    {RING_PORTTYPE, &SspSettings::frame_format},
    {RING_DATALENGTH, &SspSettings::data_size},
    {RING_MASTERSLAVE, &SspSettings::slave},
};

int Zelkor_Generate_Code_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                  int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    ResetTextBox(panel, TEXTBOX_CODE, "");
    SspSettings settings;
    for (const auto &f : kFieldRings)
        GetCtrlVal(panel, f.ring, &(settings.*f.field));
    wizard_show_text(panel, TEXTBOX_CODE, ssp_setup_text(settings));
    return 0;
}

int Zelkor_CopyCode_CallBack(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event == EVENT_RIGHT_CLICK)
        wizard_copy_output(panel, control,
                           {10000, Confirm::WarningBox, "复制成功提示信息",
                            "您好！程序复制成功，请到目标处按住键盘CTRL+V粘贴！"});
    return 0;
}

int quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    return wizard_quit(event);
}

}  // namespace

RT_CALLBACK(Zelkor_Generate_Code_callback);
RT_CALLBACK(Zelkor_CopyCode_CallBack);
RT_CALLBACK(quit);

int ssp_setup_open(int argc, char *argv[])
{
    return wizard_open(argc, argv, kWizard);
}

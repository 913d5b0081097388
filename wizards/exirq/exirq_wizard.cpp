#include "exirq_wizard.h"

#include "Exirq_uir.h"
#include "exirq_text.h"
#include "runtime.h"

namespace {

constexpr WizardPanel kWizard{"Exirq.uir", "brivale-外部中断配置", SitePlace::None, TEXTMSG_5};

// The ring of EINTn at index n (the ids run the other way).
const int kInterruptRings[] = {RING_EXINT0, RING_EXINT1, RING_EXINT2, RING_EXINT3};

int zelkor_generate_exirq_config_callback(int panel, int control, int event, void *callbackData,
                                          int eventData1, int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    std::array<int, 4> triggers{};
    for (std::size_t n = 0; n < triggers.size(); ++n)
        GetCtrlVal(panel, kInterruptRings[n], &triggers[n]);
    wizard_show_text(panel, TEXTBOX, exirq_text(exirq_words(triggers)));
    return 0;
}

int zelkor_textbox_right_click_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                        int eventData2)
{
    if (event == EVENT_RIGHT_CLICK)
        wizard_copy_output(panel, control, {1000, Confirm::Popup, "brivale提示信息", "代码复制成功！"});
    return 0;
}

int quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    return wizard_quit(event);
}

}  // namespace

RT_CALLBACK(zelkor_generate_exirq_config_callback);
RT_CALLBACK(zelkor_textbox_right_click_callback);
RT_CALLBACK(quit);

int exirq_open(int argc, char *argv[])
{
    return wizard_open(argc, argv, kWizard);
}

#include "pin_wizard.h"

#include "pin_level_uir.h"
#include "pin_text.h"
#include "runtime.h"
#include "wizard_frame.h"

namespace {

const PinVariant *g_variant = &kPinLevel;

std::uint32_t read_port(int panel, std::span<const PinLed> leds)
{
    return port_word(leds, [panel](int control) {
        int lit = 0;
        GetCtrlVal(panel, control, &lit);
        return lit != 0;
    });
}

void show_port(int panel, std::uint32_t word, int numeric, int string, const char *head)
{
    SetCtrlVal(panel, numeric, static_cast<unsigned long long>(word));
    SetCtrlVal(panel, string, port_assignment(head, word, g_variant->inthexLength).c_str());
}

}  // namespace

int pin_wizard_open(const PinVariant &variant, int argc, char *argv[])
{
    g_variant = &variant;
    return wizard_open(argc, argv, {variant.uirFile, variant.titleText, SitePlace::Prefix, TEXTMSG});
}

int zelkor_btn_generate_code_callback(int panel, int control, int event, void *callbackData, int eventData1,
                                      int eventData2)
{
    if (event != EVENT_COMMIT) return 0;
    show_port(panel, read_port(panel, port0_leds()), NUMERIC_P0, STR_P0, g_variant->port0Head);
    show_port(panel, read_port(panel, port1_leds()), NUMERIC_P1, STR_P1, g_variant->port1Head);
    return 0;
}
RT_CALLBACK(zelkor_btn_generate_code_callback);

int quit(int panel, int control, int event, void *callbackData, int eventData1, int eventData2)
{
    return wizard_quit(event);
}
RT_CALLBACK(quit);

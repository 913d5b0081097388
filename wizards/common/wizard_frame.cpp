#include "wizard_frame.h"

#include "runtime.h"

#include <vector>

const char *wizard_site_address() { return WIZARD_SITE_ADDRESS; }
const char *wizard_kit_designation() { return WIZARD_KIT_DESIGNATION; }

std::string wizard_title(const WizardPanel &wizard, const std::string &site, const std::string &kit)
{
    switch (wizard.site) {
    case SitePlace::Prefix: return site + wizard.titleText;
    case SitePlace::Suffix: return wizard.titleText + site;
    case SitePlace::PrefixAndKit: return site + kit + wizard.titleText;
    case SitePlace::None: break;
    }
    return wizard.titleText;
}

namespace {

// The panels have no close callback of their own: the close box ends the program like quit does.
int close_box_quits(int panel, int event, void *callbackData, int eventData1, int eventData2)
{
    if (event == EVENT_CLOSE) QuitUserInterface(0);
    return 0;
}

}  // namespace

int wizard_open(int argc, char *argv[], const WizardPanel &wizard)
{
    if (InitCVIRTEEx(nullptr, argv, nullptr) == 0) return -1;
    int panel = LoadPanel(0, wizard.uirFile, 1);
    if (panel < 0) return -1;
    SetPanelAttribute(panel, ATTR_TITLE,
                      wizard_title(wizard, wizard_site_address(), wizard_kit_designation()).c_str());
    if (wizard.siteMessageCtrl > 0) SetCtrlVal(panel, wizard.siteMessageCtrl, wizard_site_address());
    if (wizard.closeBoxQuits) InstallPanelCallback(panel, close_box_quits, nullptr);
    return panel;
}

int wizard_run(int panel)
{
    DisplayPanel(panel);
    RunUserInterface();
    DiscardPanel(panel);
    return 0;
}

int wizard_main(int argc, char *argv[], int (*open)(int argc, char *argv[]))
{
    int panel = open(argc, argv);
    return panel < 0 ? -1 : wizard_run(panel);
}

int wizard_quit(int event)
{
    if (event == EVENT_COMMIT) QuitUserInterface(0);
    return 0;
}

void wizard_show_text(int panel, int textBox, const std::string &text)
{
    ResetTextBox(panel, textBox, "");
    SetCtrlVal(panel, textBox, text.c_str());
}

void wizard_copy_output(int panel, int control, const WizardCopy &copy)
{
    std::vector<char> text(copy.bufferSize, '\0');
    GetCtrlValStr(panel, control, text.data(), text.size());
    if (copy.emptyMessage && text[0] == '\0') {
        MessageBoxA(nullptr, copy.emptyMessage, copy.emptyTitle, MB_OK | MB_ICONWARNING);
        return;
    }
    ClipboardPutText(text.data());
    if (copy.confirm == Confirm::Popup) MessagePopup(copy.title, copy.message);
    else MessageBoxA(nullptr, copy.message, copy.title, MB_OK | MB_ICONWARNING);
}

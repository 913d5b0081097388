// What every code wizard shares: start-up and shut-down around its one panel, the title with the
// site address, showing a generated text and copying an output to the clipboard.
#pragma once

#include <cstddef>
#include <string>

// Where the site address (a setting) goes in the panel title.
enum class SitePlace {
    None,          // the title is the fixed text alone
    Prefix,        // address, then the fixed text
    Suffix,        // the fixed text, then the address
    PrefixAndKit,  // address and kit designation, then the fixed text
};

struct WizardPanel {
    const char *uirFile;       // the program's resource, e.g. "IO.uir"; panel 1 of it is loaded
    const char *titleText;     // the fixed part of the title
    SitePlace site;
    int siteMessageCtrl;       // text message that shows the address; 0 when the panel has none
    bool closeBoxQuits = true; // false when the panel has a close callback of its own
};

// The settings: empty unless the build sets them (BRIVALE_WIZARD_SITE, BRIVALE_WIZARD_KIT).
const char *wizard_site_address();
const char *wizard_kit_designation();

// The panel title of a wizard with the given settings.
std::string wizard_title(const WizardPanel &wizard, const std::string &site, const std::string &kit);

// Start-up up to the display: initialises the run-time, loads panel 1 of the resource, sets the
// title and the address text. The panel handle, or -1 when the run-time or the panel fails.
int wizard_open(int argc, char *argv[], const WizardPanel &wizard);
// The rest of the life: shows the panel, runs the event loop, discards the panel. Returns 0.
int wizard_run(int panel);
// A program's main: open (wizard_open and what the program adds before the display), then run.
// -1 when the opening fails.
int wizard_main(int argc, char *argv[], int (*open)(int argc, char *argv[]));
// A quit button's whole work: a commit ends the event loop. Returns 0 for the callback to return.
int wizard_quit(int event);

// Replaces the text of an output text box by the generated text.
void wizard_show_text(int panel, int textBox, const std::string &text);

// How a copy callback confirms (the Windows message box is the warning-icon OK box).
enum class Confirm { Popup, WarningBox };

struct WizardCopy {
    std::size_t bufferSize;             // bytes read from the output, terminator included
    Confirm confirm;
    const char *title;
    const char *message;
    // When set, an empty output is not copied: this warning box is shown instead.
    const char *emptyTitle = nullptr;
    const char *emptyMessage = nullptr;
};

// The copy callback's work: reads the output (at most bufferSize - 1 bytes, never cutting a
// double-byte character), puts it on the clipboard and confirms.
void wizard_copy_output(int panel, int control, const WizardCopy &copy);

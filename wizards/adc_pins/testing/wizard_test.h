// Runs one wizard headless through the run-time's test driver: the panel is opened and shown as
// start-up does, and each test ends the program through the close box.
#pragma once

#include "runtime_testing.h"
#include "wizard_frame.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

// What the clipboard holds ("" when nothing).
std::string clipboard_text();

class WizardTest : public ::testing::Test {
protected:
    explicit WizardTest(const WizardPanel &wizard, void (*prepare)(int panel) = nullptr)
        : wizard_(wizard), prepare_(prepare) {}
    void SetUp() override;
    void TearDown() override;

    // The control's text, read into a buffer of the given size.
    std::string text(int control, std::size_t size = 10000);
    // Right-clicks the output with the confirmation answered (a message box or a pop-up).
    void rightClickCopy(int output, bool warningBox);
    // The only pop-up shown so far was this one.
    void expectOnlyPopup(const char *api, const char *title, const char *message);
    // Writes the panel as drawn to "<name>.png" in the current directory (the test's build folder).
    void grab(const char *name);
    // A commit on the quit button ends the event loop: the run returns at once.
    void expectQuitEnds(int quitButton);

    int panel = -1;

private:
    const WizardPanel &wizard_;
    void (*prepare_)(int panel);
};

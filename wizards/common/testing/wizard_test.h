// Runs one wizard headless through the run-time's test driver: the panel is opened and shown as
// start-up does, and each test ends the program through the close box.
#pragma once

#include "runtime_testing.h"
#include "wizard_frame.h"
#include "wizard_testing.h"

#include <gtest/gtest.h>

class WizardTest : public ::testing::Test {
protected:
    using OpenFunction = int (*)(int argc, char *argv[]);
    explicit WizardTest(OpenFunction open) : open_(open) {}
    void SetUp() override;
    void TearDown() override;

    // Right-clicks the output with the confirmation answered (a message box or a pop-up).
    void rightClickCopy(int output, bool warningBox);
    // The only pop-up shown so far was this one (a message box with the warning icon and OK).
    void expectOnlyPopup(const char *api, const char *title, const char *message);
    // Writes the panel as drawn to "<name>.png" in the current directory (the test's build folder);
    // the picture must show the control (the output, say).
    void grab(const char *name, int shownControl);
    // A commit on the quit button ends the event loop: the run returns at once.
    void expectQuitEnds(int quitButton);

    int panel = -1;

private:
    OpenFunction open_;
};

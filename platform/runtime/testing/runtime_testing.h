// Test driver for programs on the run-time. Linking it replaces the desktop: blocking pop-ups take
// their answers from a queue the test fills (a pop-up with no answer fails the running test and
// names itself), and every pop-up shown and every document or program opened is recorded.
// Queue and records are emptied at the start of every test. Texts are GBK bytes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class QImage;
class QString;
class QFontMetrics;

namespace rt_test {

// Creates the application (offscreen in tests) once; safe to call many times.
void start();

// Gives the running test a program directory of its own (GetProjectDir reports it until the test
// ends), holding copies of the resource and data files of the real one and its pictures, but no
// user library, so tests of a whole program can run side by side. Returns the folder (GBK, as
// GetProjectDir gives it); `suffix` (GBK) ends its name, e.g. Chinese characters.
std::string usePrivateProgramDirectory(const std::string &suffix = {});

// ---- answers for blocking pop-ups, used in the order queued ------------------------------------
void answerMessageBox(int result);                    // IDOK, IDYES, IDNO, IDCANCEL
void answerMessagePopup();                            // the OK of MessagePopup
// FileSelectPopup: result 0 cancels; otherwise the path is chosen and the pop-up reports 1 or 2
// by whether it exists, as the real one does.
void answerFileSelect(int result, const std::string &path);
void answerPopupMenu(const std::string &label);       // pick the line with this label
void answerPopupMenuNone();                           // leave the pop-up menu without a pick
int pendingAnswers();
void clearAnswers();  // and the look below
// Runs look when the next blocking pop-up comes up, before its answer is taken: what the program
// shows while the user reads it.
void whileNextPopupIsUp(std::function<void()> look);

// ---- what was shown and opened -----------------------------------------------------------------
struct PopupRecord {
    std::string api;    // "MessageBoxA", "MessagePopup", "FileSelectPopup", "PopupMenu", "InputRefused"
    std::string title;  // caption or title
    std::string text;   // message text; for FileSelectPopup the default file and type list
    unsigned style = 0; // MessageBoxA style, FileSelectPopup button label
    std::string directory;  // FileSelectPopup: the folder it starts in, as asked ("" for home)
    // The titles of the program's windows on screen as the pop-up came up (GBK).
    std::vector<std::string> windowsShown = {};
};
const std::vector<PopupRecord> &popups();

struct OpenRecord {
    std::string kind;   // "document" or "program"
    std::string path;
    std::vector<std::string> arguments;
};
const std::vector<OpenRecord> &opened();
void clearRecords();
// The result OpenDocumentInDefaultViewer and LaunchProgram report while recording (default: success).
void setOpenSucceeds(bool succeeds);

// ---- user input ------------------------------------------------------------------------------
// Each goes through real Qt events or the layer's own injection, and through the same gate as the
// user's input: a dimmed, hidden or pop-up-blocked target takes nothing and the call returns false.
bool acceptsInput(int panel, int control);            // control 0: the panel itself
bool click(int panel, int control);                   // press and release of the left button
bool doubleClick(int panel, int control);
bool rightClick(int panel, int control);
bool typeText(int panel, int control, const std::string &text);  // replace by typing, then leave
// The same with text given as UTF-8, for characters that GBK cannot hold (they are refused, and
// each refusal is recorded as a pop-up record with api "InputRefused").
bool typeTextUtf8(int panel, int control, const std::string &utf8);
bool pasteInto(int panel, int control);               // Ctrl+V in the control's text
bool pickRingItem(int panel, int control, const std::string &label);
bool pickListLine(int panel, int control, int index);
bool tickListLine(int panel, int control, int index); // flips the line's check mark
// The same by a click of the mouse on the line's check box (press and release, through the gate).
bool clickListCheck(int panel, int control, int index);
bool chooseMenuItem(int panel, int item);             // the panel's menu bar
bool pressShortcut(int panel, const std::string &keys);  // "Ctrl+O"
// The user presses keys ("Ctrl+E") with the cursor in the control, its window active: real key
// events, which meet the shortcuts as a keyboard's do. False when the control takes no input.
bool pressKeys(int panel, int control, const std::string &keys);
bool pressToolbarButton(int toolbar, int button);     // button from 1
bool pressCloseBox(int panel);
bool mouseMove(int panel, int control, int x, int y); // position inside the control (or panel)
bool scrollPanel(int panel, int offset);              // the user drags the vertical bar
// The user turns the mouse wheel over a text box: `notches` up (positive) or down (negative).
bool scrollTextBox(int panel, int control, int notches);
// The user turns the mouse wheel over the control (0: over the panel itself), as scrollTextBox.
bool turnWheel(int panel, int control, int notches);
// The user clicks the lower (down) or upper arrow of the panel's vertical scroll bar.
bool clickScrollArrow(int panel, bool down);
// The lines of a text box in view now, wholly or in part, top first (GBK).
std::vector<std::string> textBoxLinesInView(int panel, int control);
// The user drags the control by (dx, dy) with Ctrl held, or with Ctrl+Shift to size it, through
// real mouse events. False when the target takes no input.
bool dragControl(int panel, int control, int dx, int dy, bool resize);
// The mouse rests on the control: the tool tip that shows then (GBK), "" when none does.
std::string hoverTooltip(int panel, int control);
int topPopup();                                       // handle of the top pop-up, 0 when none

// ---- the window system's own input (screen_input.cpp) -----------------------------------------------
// The user's keys and clicks as the window system delivers them: on X through the X server, so a
// key goes to the window the window manager gave the keyboard, whatever window the test has in
// mind; elsewhere through Qt's window system input to the window Qt has focused (a click makes its
// window the active one first, as a window manager does). Run the loop (waitFor) to see them.
bool onX();
bool pressKeysOnScreen(const std::string &keys);  // "Ctrl+S"; false for keys it cannot press
bool clickOnScreen(int panel, int control);       // the left button at the middle (control 0: panel)
bool moveMouseOnScreen(int panel, int control);   // the pointer comes to the middle from beside it
bool clickTitleOnScreen(int panel);               // the window's title bar (false without a frame)
// Whether the window system has the panel's window hold the keyboard.
bool keyboardIn(int panel);
// Runs the event loop until done() holds, at most ms milliseconds; whether it held.
bool waitFor(const std::function<bool()> &done, int ms = 5000);

// ---- menus and toolbars as built -------------------------------------------------------------
struct MenuItemRecord {
    std::string label;     // the text shown (GBK)
    std::string shortcut;  // "Ctrl+O", "" for none
    std::string image;     // the bitmap path given, "" for none
    bool imageShown = false;  // the bitmap was found and is shown
    bool dimmed = false;
    bool separator = false;
    std::string command;  // the name of the bound callback, "" for none
};
bool menuItem(int panel, int item, MenuItemRecord &out);  // an item of the panel's menu bar
struct ToolbarButtonRecord {
    std::string tooltip, image;
    bool imageShown = false;
    int menuItem = 0;  // the menu item the button stands for, 0 for none
};
bool toolbarButton(int toolbar, int button, ToolbarButtonRecord &out);  // button from 1
int toolbarButtons(int toolbar);

// ---- time --------------------------------------------------------------------------------------
// Timers tick only when stepped: every enabled timer ticks once per interval passed.
void advanceTimers(double seconds);
void setClock(int year, int month, int day, int hour, int minute, int second);
// Runs posted events (deferred deletions, posted callbacks).
void processEvents();
// Runs the event loop as a program's main does: true when it returned at once because the program
// had already asked to leave it; false when it was still running (then the test ends it).
bool loopEndsAtOnce();

// ---- notification area icon and thread pools -------------------------------------------------------
struct TrayRecord {
    std::string image, tooltip;
    bool menu = false;                 // a menu is attached
    std::vector<std::string> entries;  // "" for a separator
};
std::vector<int> trayIcons();                         // handles of the icons installed now
bool trayIcon(int icon, TrayRecord &out);             // false for no such icon
// The user picks the menu entry (from 1, separators counted): the icon's callback hears
// EVENT_TRAY_MENU_SELECT. False, and no callback, for a separator or a missing entry or menu.
bool trayPick(int icon, int entry);
// Serves the GUI thread (the workers' message boxes and control changes) until every scheduled
// pool function has returned; fails the test after 30 seconds.
void waitPool();

// ---- strip charts ---------------------------------------------------------------------------
// The points the chart holds, oldest first (empty for no such chart).
std::vector<double> stripChartPoints(int panel, int control);

// ---- text fit ---------------------------------------------------------------------------------
// A text drawn wider than its room (the control's text area or the panel's visible width), or
// under another control.
struct CutText {
    int control = 0;
    std::string text;   // GBK
    int needed = 0;     // pixels the text takes
    int room = 0;       // pixels it has
    std::string where;  // "control", "panel edge", "covered by <control>" or "crossed by the line of <frame>"
};
// Every label, caption, button text (both texts of a toggle), check box text and ring item of the
// panel that does not fit, that another control hides (frames and pictures lie behind) or that a
// frame's line runs through, and every control taking input that reaches under the panel's scroll
// bar or past its edge (its text or picture file named), as the panel is laid out now with its
// fonts and the look applied.
std::vector<CutText> cutTexts(int panel);
// Pixels a text (GBK) takes in the font of the control's own text; -1 for no such control.
int textWidthIn(int panel, int control, const std::string &text);

// ---- pictures ----------------------------------------------------------------------------------
// The control as drawn, control 0 the whole panel's window (an empty image for no such control).
QImage grabControl(int panel, int control);
// How a picture button without its picture breaks a text into lines for a face of room pixels.
QString wrappedButtonText(const QString &text, const QFontMetrics &metrics, int room);
// Whether the window shows the control as the control draws itself now: the pixels last painted
// into its window (what the screen shows, not drawn afresh as grabControl does) against a fresh
// drawing, wherever that drawing is opaque. Run the event loop first.
::testing::AssertionResult showsAsDrawn(int panel, int control);
// The pixels the window shows of the control once the loop has run (what the screen shows, not
// drawn afresh); an empty image for no such control or one not on screen.
QImage shownOnScreen(int panel, int control);
// Whether a picture as shown (shownOnScreen) is the whole of another, centred and scaled down to
// fit with its shape kept when larger: its colours, overall and in its left and right quarters.
::testing::AssertionResult showsWholeScaled(const QImage &shown, const QImage &whole);
// Writes the panel as drawn (it need not be shown) to a PNG file; false on failure.
bool grabPanel(int panel, const std::string &pngPath);
// Whether a picture written by grabPanel shows the panel: it has the window's size, and inside
// the control's place something is drawn besides the panel's ground (text, a frame, an image).
::testing::AssertionResult pictureShows(const std::string &pngPath, int panel, int control);

}  // namespace rt_test

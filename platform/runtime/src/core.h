// The handle table: panel handles and control numbers mapped to their widgets. Values live in the
// widgets themselves; what is kept here is only what Qt has no place for (callbacks, ids).
#pragma once

#include "runtime.h"

#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenuBar;
class QAction;
class QScrollBar;
class QLabel;
class QToolButton;
class QLineEdit;
class QPlainTextEdit;
class QAbstractItemView;

namespace rt {

struct Panel;

struct Control {
    int id = 0;
    int style = 0;
    Panel *panel = nullptr;
    QPointer<QWidget> widget;
    QPointer<QLabel> caption;     // the label beside strings, rings, numerics, lists
    CtrlCallbackPtr callback = nullptr;
    void *callbackData = nullptr;
    bool dead = false;
    bool userEdited = false;      // strings and text boxes: typed since the last commit
    // Strings and text boxes given bytes with no form on screen (a lone GBK lead byte, codes without
    // a Unicode form): those bytes and the text shown for them. While the field shows that text it
    // reads back as those bytes, so a field the user leaves alone is written back as it was read.
    std::optional<std::string> keptBytes;
    QString keptText;
    bool keptTold = false;        // the user was told that editing the field replaces them
    // Text boxes: some line break the program gave is a CR or CR LF (kept with the line after it).
    bool breakForms = false;
    std::string imageFile;
    QPixmap image;                // read when the file is named
    qint64 iconOf = -1;           // the image the button's icon was made from (its cache key)
    bool lookPending = false;     // its colours, picture and text reach the widget when the turn is done
    // A push button's face, on face and text colours it is drawn with ({-1, -1, -1}: the style's).
    std::array<int, 3> colouring{-1, -1, -1};
    // A button's text; a toggle may have another for when it is on (what a click does next).
    // Kept here, not as widget properties: setting one sent the widget an event.
    QString label;
    std::optional<QString> onLabel;
    bool listChecks = false;      // a list box's items have check boxes
    bool sizeSet = false;         // given a width or height: a text message keeps it
    std::string tooltip;
    bool tooltipEnabled = true;
    int color = -1, onColor = -1;   // 0xRRGGBB, -1: the style's own
    int textBgColor = -1, textColor = -1;
    // timers
    QPointer<QTimer> timer;
    double interval = 1.0;
    bool enabled = false;
    double stepped = 0.0;         // seconds stepped by a test since the last tick
    bool ledClickToggles = false;
    int dataType = 0;             // rings and numerics: 0 int, 1 unsigned, 2 double, 3 text
    // MakeMovableCtrl: the user may drag it (Ctrl) and size it (Ctrl+Shift)
    bool movable = false, sizeable = false, keepInPanel = false;
};

struct MenuBar;
struct Toolbar;



struct Panel {
    int handle = 0;
    int resourceId = 0;
    int maxResourceCtrl = 1;
    std::string resourceFile;
    QPointer<QWidget> window;     // a top-level window that turns its close box into EVENT_CLOSE
    QPointer<QWidget> canvas;     // holds the controls; moves up when scrolled
    QPointer<QScrollBar> vscroll;
    PanelCallbackPtr callback = nullptr;
    void *callbackData = nullptr;
    std::map<int, std::shared_ptr<Control>> controls;
    int menuBar = 0;
    std::vector<int> toolbars;
    bool dead = false;
    bool popup = false;
    // Says the program is working ("busy" in the resource): off the screen while a blocking pop-up
    // waits for the user (setAside), back when the answer is in, unless the program hid it.
    bool busy = false;
    bool setAside = false;
    int scrollBars = VAL_NO_SCROLL_BARS;
    int contentHeight = 0;
    int menuTop = 0;              // height of the menu bar above the canvas
    bool layoutPending = false;   // controls changed since the last relayout
    // Dimmed for input at once; the greyed look follows at the next turn (or paint, or input),
    // so dimming and undimming within one turn repaints nothing.
    bool dimmed = false;
    bool lookPending = false;
    bool settleQueued = false;
    bool paintHeld = false;       // the canvas paints once, when the turn's changes are done
    std::vector<int> looksPending;  // controls whose look changed while the paint was held
    // The push buttons' colourings: one hidden button styled by each colouring's sheet, in whose
    // look every button of that colouring is drawn, and how many buttons use it.
    struct Colouring {
        QPointer<QWidget> holder;
        int users = 0;
    };
    std::map<std::array<int, 3>, Colouring> colourings;
    int freeIdHint = 0;           // every id from maxResourceCtrl + 1 below this one is taken
};

std::shared_ptr<Panel> findPanel(int handle);
std::shared_ptr<Control> findCtrl(int panel, int control);
std::vector<int> livePanels();
int newPanelHandle(std::shared_ptr<Panel> panel);
int createControl(Panel &panel, int style, int id, const QString &label, int top, int left);
Panel *panelOfWidget(const QWidget *w);
Control *controlOfWidget(const QWidget *w, Panel *panel);

// Whether a user's input may reach this panel (and control): alive, shown, not dimmed, not
// behind a pop-up.
bool acceptsInput(const Panel &panel, const Control *control);

// Runs the callbacks; programmatic changes never come here.
void dispatchCtrl(Panel &panel, Control &control, int event, int data1 = 0, int data2 = 0);
void dispatchPanel(Panel &panel, int event, int data1 = 0, int data2 = 0);

// Changes made by the program, not the user: signals from them must not reach callbacks.
struct Programmatic {
    Programmatic();
    ~Programmatic();
};
bool inProgrammaticChange();

void relayoutPanel(Panel &panel);
// Batches of control changes (a column of thousands of buttons) relayout once: at the next turn
// of the event loop, or earlier when something reads what the relayout computes.
void relayoutLater(Panel &panel);
void settleLayout(Panel &panel);
void dimLater(Panel &panel);
// Before changing controls of a shown panel: the canvas is painted once, at the next turn (or
// before anything draws or grabs it), not once per changed control.
void holdPaint(Panel &panel);
// The looks changed while the paint was held: each control's applied once.
void applyPendingLooks(Panel &panel);
// A discarded control no longer uses its colouring.
void releaseColouring(Control &control);
// The widget whose style draws the control: a coloured push button is drawn in its colouring's.
const QWidget *drawnAs(const Control &control);
// Layout and look brought up to date, before the panel is drawn or takes input.
void settlePanel(Panel &panel);
// A picture button without its picture shows its text; one too wide for the face is broken into
// lines of at most room pixels (at any character: the names are mostly Chinese), not cut at both ends.
QString wrappedButtonText(const QString &text, const QFontMetrics &metrics, int room);
// The room a button's face has for its text, in the style that draws it.
int buttonTextRoom(const Control &control);
// A text message's text; its size follows the text unless one was set.
void setMessageText(Control &control, const QString &text);
// After the control's widget moved or changed size: its caption, image and the panel follow.
void controlGeometryChanged(Panel &panel, Control &control);
std::vector<int> &popupStack();
// For the life of a blocking pop-up (message box, file selection, pop-up menu): the busy panels
// on screen step aside, as the program waits for the user and works no longer.
class BusyPanelsAside {
public:
    BusyPanelsAside();
    ~BusyPanelsAside();
    BusyPanelsAside(const BusyPanelsAside &) = delete;
    BusyPanelsAside &operator=(const BusyPanelsAside &) = delete;

private:
    std::vector<int> aside_;
};

// menus (menus.cpp)
int loadMenuBarFromJson(Panel &panel, const class QJsonObject &bar);
void discardMenuBarsOf(Panel &panel);
void setMenuBarEnabled(Panel &panel, bool enabled);
void dispatchMenuItem(int menuBar, int item);
QAction *menuAction(int menuBar, int item);
std::vector<int> menuItemsWithShortcut(int menuBar, const class QKeySequence &keys);
int toolbarButtonCount(int toolbar);
QToolButton *toolbarButton(int toolbar, int button);
int toolbarButtonMenuItem(int toolbar, int button);  // 0 for none
MenuCallbackPtr menuItemCallback(int menuBar, int item);  // nullptr for none
// The name a menu callback was registered under; "" for none.
std::string menuCallbackName(MenuCallbackPtr fn);
void stepControlTimers(double seconds);

// notification area icon (tray.cpp): the user picks a menu entry (from 1); false when there is
// no such entry (or it is a separator, or the icon has no menu)
bool pickTrayEntry(int icon, int entry);
std::vector<int> trayIconHandles();
bool trayIconState(int icon, std::string *image, std::string *tooltip, bool *menuAttached,
                   std::vector<std::string> *entries);
// strip charts (strip_chart.cpp)
QWidget *newStripChart(QWidget *parent);
// pointsPerScreen 0 keeps the number it has
bool configureStripChart(QWidget *chart, double min, double max, int pointsPerScreen);
bool stripChartRange(QWidget *chart, double *min, double *max);
std::vector<double> stripChartPoints(QWidget *chart);

// thread pools (pool.cpp): functions queued or running
int poolFunctionsUnfinished();

// typed text must have a GBK form (gbk_input.cpp)
void refuseInput(QWidget *where);
void guardGbkInput(QLineEdit *edit);
QPlainTextEdit *newTextBox(QWidget *parent);
void guardGbkCells(QAbstractItemView *view);

}  // namespace rt

// The GUI run-time the programs are written against: panels loaded from a resource file, controls
// addressed by number, event callbacks, pop-ups, menus, a toolbar, timers, the clipboard.
// Every text crossing this interface is GBK bytes; only the layer converts to and from Qt.
// Calls on a handle that does not (or no longer) exist return a negative code and do nothing.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>

// ---- results -----------------------------------------------------------------------------------
enum {
    RT_NO_ERROR = 0,
    RT_ERR_BAD_PANEL = -1,      // no such panel handle (or discarded)
    RT_ERR_BAD_CTRL = -2,       // no such control on the panel
    RT_ERR_BAD_ATTRIBUTE = -3,  // attribute not known for this kind of object
    RT_ERR_BAD_VALUE = -4,      // value of the wrong type or out of range, item not present
    RT_ERR_FILE = -5,           // resource file missing or unreadable
    RT_ERR_BAD_RESOURCE = -6,   // resource file not valid, or no panel with that id
    RT_ERR_UNKNOWN_CALLBACK = -7,
    RT_ERR_NOT_RUNNING = -8,    // InitCVIRTEEx not called
    RT_ERR_BAD_MENU = -9,
};

// ---- events ------------------------------------------------------------------------------------
enum {
    EVENT_NONE = 0,
    EVENT_COMMIT = 1,
    EVENT_LEFT_CLICK = 3,
    EVENT_LEFT_DOUBLE_CLICK = 4,
    EVENT_RIGHT_CLICK = 5,
    EVENT_GOT_FOCUS = 8,
    EVENT_LOST_FOCUS = 9,
    EVENT_CLOSE = 11,
    EVENT_TIMER_TICK = 15,
    EVENT_VSCROLL = 25,
    EVENT_MARK_STATE_CHANGE = 26,
    EVENT_MOUSE_MOVE = 33,
};

// ---- control kinds (NewCtrl style, resource "kind") -------------------------------------------
enum {
    CTRL_COMMAND_BUTTON = 200,
    CTRL_PICTURE_BUTTON = 201,
    CTRL_TOGGLE_BUTTON = 202,
    CTRL_STRING = 203,
    CTRL_TEXT_BOX = 204,
    CTRL_TEXT_MSG = 205,
    CTRL_RING = 206,
    CTRL_NUMERIC = 207,
    CTRL_LED = 208,
    CTRL_CHECK_BOX = 209,
    CTRL_RADIO_BUTTON = 210,
    CTRL_BINARY_SWITCH = 211,
    CTRL_LIST_BOX = 212,
    CTRL_TABLE = 213,
    CTRL_TIMER = 214,
    CTRL_PICTURE = 215,
    CTRL_DECORATION = 216,
    CTRL_WEB_BROWSER = 217,       // an embedded browser: see runtime_web.h
    CTRL_STRIP_CHART = 218,       // the last points plotted; ATTR_MIN_VALUE/ATTR_MAX_VALUE: its y range
    CTRL_PICTURE_TOGGLE_BUTTON = 235,
};

// ---- attributes ----------------------------------------------------------------------------------
enum {
    // controls
    ATTR_CTRL_VAL = 630,          // the control's value; setting it fires no event
    ATTR_CMD_BUTTON_COLOR = 920,  // button face colour, 0xRRGGBB
    ATTR_ON_COLOR = 921,          // colour when on (toggles), 0xRRGGBB
    ATTR_TOP = 1001,
    ATTR_LEFT = 1002,
    ATTR_WIDTH = 1003,
    ATTR_HEIGHT = 1004,
    ATTR_DIMMED = 1005,
    ATTR_VISIBLE = 1006,
    ATTR_LABEL_TEXT = 1007,
    ATTR_LABEL_LEFT = 1008,
    ATTR_IMAGE_FILE = 1009,       // "" or a missing file: no image
    ATTR_TEXT_BGCOLOR = 1010,
    ATTR_TEXT_COLOR = 1011,
    ATTR_ENABLED = 1012,          // timers: 1 ticking, 0 stopped
    ATTR_INTERVAL = 1013,         // timers: seconds (double)
    ATTR_CTRL_STYLE = 1014,       // read only: the CTRL_ kind
    ATTR_CTRL_MODE = 1015,        // reserved
    ATTR_MIN_VALUE = 1016,
    ATTR_MAX_VALUE = 1017,
    ATTR_STRING_TEXT_LENGTH = 1018,  // read only: bytes of the text, without the terminator
    ATTR_CTRL_INDEX = 1019,       // list box and ring: current index
    // panels
    ATTR_TITLE = 2001,
    ATTR_PANEL_DIMMED = ATTR_DIMMED,
    ATTR_PANEL_TOP = ATTR_TOP,
    ATTR_PANEL_LEFT = ATTR_LEFT,
    ATTR_PANEL_WIDTH = ATTR_WIDTH,
    ATTR_PANEL_HEIGHT = ATTR_HEIGHT,
    ATTR_PANEL_VISIBLE = ATTR_VISIBLE,
    ATTR_VSCROLL_OFFSET = 2002,
    ATTR_SCROLL_BARS = 2003,      // VAL_NO_SCROLL_BARS / VAL_VERT_SCROLL_BAR
    ATTR_MOVABLE = 2004,
    ATTR_HAS_TASKBAR_BUTTON = 2005,
    ATTR_BACKCOLOR = 2006,
    // system
    ATTR_TASKBAR_BUTTON_VISIBLE = 2101,
    // tooltips
    CTRL_TOOLTIP_ATTR_TEXT = 3001,
    CTRL_TOOLTIP_ATTR_ENABLE = 3002,
    // menu items
    ATTR_MENU_NAME = 4001,
    ATTR_CHECKED = 4002,
    ATTR_SHORTCUT_KEY = 4003,
};

enum {
    VAL_NO_SCROLL_BARS = 0,
    VAL_VERT_SCROLL_BAR = 1,
    VAL_HORIZ_SCROLL_BAR = 2,
    VAL_BOTH_SCROLL_BARS = 3,
};

// list line images
enum { VAL_NO_IMAGE = 0, VAL_CHECK_MARK = 1, VAL_RIGHT_ARROW = 2, VAL_MARKER = 3 };

// FileSelectPopup
enum {
    VAL_NO_FILE_SELECTED = 0,
    VAL_EXISTING_FILE_SELECTED = 1,
    VAL_NEW_FILE_SELECTED = 2,
    VAL_OK_BUTTON = 0,
    VAL_SAVE_BUTTON = 1,
    VAL_SELECT_BUTTON = 2,
    VAL_LOAD_BUTTON = 3,
};

// MessageBoxA (the values of the Windows call the programs were written for)
enum : unsigned {
    MB_OK = 0x0u,
    MB_OKCANCEL = 0x1u,
    MB_YESNOCANCEL = 0x3u,
    MB_YESNO = 0x4u,
    MB_ICONERROR = 0x10u,
    MB_ICONHAND = 0x10u,
    MB_ICONSTOP = 0x10u,
    MB_ICONQUESTION = 0x20u,
    MB_ICONWARNING = 0x30u,
    MB_ICONEXCLAMATION = 0x30u,
    MB_ICONINFORMATION = 0x40u,
    MB_ICONASTERISK = 0x40u,
    MB_SYSTEMMODAL = 0x1000u,
    MB_TASKMODAL = 0x2000u,
    MB_TOPMOST = 0x40000u,
};
enum { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// ---- callbacks ---------------------------------------------------------------------------------
using CtrlCallbackPtr = int (*)(int panel, int control, int event, void *callbackData, int eventData1,
                                int eventData2);
using PanelCallbackPtr = int (*)(int panel, int event, void *callbackData, int eventData1, int eventData2);
using MenuCallbackPtr = void (*)(int menuBar, int menuItem, void *callbackData, int panel);
using ToolbarCallbackPtr = int (*)(int toolbar, int button, int event, void *callbackData);

// Callbacks named in resource files are looked up in this registry. A program registers its
// functions before loading panels; RT_CALLBACK(fn) does it at start-up from any source file.
int RegisterCtrlCallback(const char *name, CtrlCallbackPtr fn);
int RegisterPanelCallback(const char *name, PanelCallbackPtr fn);
int RegisterMenuCallback(const char *name, MenuCallbackPtr fn);

namespace rt_detail {
struct AutoRegister {
    AutoRegister(const char *name, CtrlCallbackPtr fn) { RegisterCtrlCallback(name, fn); }
    AutoRegister(const char *name, PanelCallbackPtr fn) { RegisterPanelCallback(name, fn); }
    AutoRegister(const char *name, MenuCallbackPtr fn) { RegisterMenuCallback(name, fn); }
};
}  // namespace rt_detail
#define RT_CALLBACK_JOIN2(a, b) a##b
#define RT_CALLBACK_JOIN(a, b) RT_CALLBACK_JOIN2(a, b)
#define RT_CALLBACK(fn) \
    static ::rt_detail::AutoRegister RT_CALLBACK_JOIN(rt_register_, __COUNTER__)(#fn, fn)

// ---- start-up and event loop -------------------------------------------------------------------
// Returns 1 when the run-time is ready, 0 on failure. argv ends with a null pointer.
int InitCVIRTEEx(void *instance, char *argv[], void *reserved);
int RunUserInterface(void);               // dispatches until QuitUserInterface; returns its code
int QuitUserInterface(int returnCode);    // before RunUserInterface: the next run returns at once
int ProcessSystemEvents(void);
int ProcessDrawEvents(void);
int Delay(double seconds);                // blocks, still serving events

// ---- panels ------------------------------------------------------------------------------------
int LoadPanel(int parentPanel, const char *resourceFile, int panelResourceId);
int NewPanel(int parentPanel, const char *title, int top, int left, int height, int width);
int DisplayPanel(int panel);
int HidePanel(int panel);
int InstallPopup(int panel);              // modal, does not block; pop-ups stack
int RemovePopup(int panel);               // same as HidePanel on an installed pop-up
int DiscardPanel(int panel);              // safe inside the panel's own callbacks
int InstallPanelCallback(int panel, PanelCallbackPtr fn, void *callbackData);
int SetPanelPos(int panel, int top, int left);
int SetActivePanel(int panel);
int GetActivePanel(void);
int SetPanelAttribute(int panel, int attribute, int value);
int SetPanelAttribute(int panel, int attribute, const char *value);
int GetPanelAttribute(int panel, int attribute, int *value);
int GetPanelAttributeStr(int panel, int attribute, char *buffer, std::size_t size);
template <std::size_t N>
int GetPanelAttribute(int panel, int attribute, char (&buffer)[N]) { return GetPanelAttributeStr(panel, attribute, buffer, N); }
int SetSystemAttribute(int attribute, int value);
int GetRelativeMouseState(int panel, int control, int *x, int *y, int *left, int *right, int *keys);
// Monitor geometry of the panel: left, top, width, height of the screen it is on.
int GetPanelMonitorGeometry(int panel, int *top, int *left, int *height, int *width);

// ---- controls ----------------------------------------------------------------------------------
// New controls take the lowest free id above the panel's resource ids.
int NewCtrl(int panel, int style, const char *label, int top, int left);
int DiscardCtrl(int panel, int control);  // safe inside the control's own callback
int InstallCtrlCallback(int panel, int control, CtrlCallbackPtr fn, void *callbackData);
int SetActiveCtrl(int panel, int control); // fires EVENT_GOT_FOCUS on the control
int GetActiveCtrl(int panel);
int SetCtrlAttributeInt(int panel, int control, int attribute, long long value);
int SetCtrlAttributeDouble(int panel, int control, int attribute, double value);
int SetCtrlAttributeStr(int panel, int control, int attribute, const char *value);
template <class T>
int SetCtrlAttribute(int panel, int control, int attribute, T value)
{
    if constexpr (std::is_floating_point_v<T>) return SetCtrlAttributeDouble(panel, control, attribute, value);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return SetCtrlAttributeInt(panel, control, attribute, static_cast<long long>(value));
    else if constexpr (std::is_same_v<T, std::nullptr_t>) return SetCtrlAttributeStr(panel, control, attribute, "");
    else return SetCtrlAttributeStr(panel, control, attribute, static_cast<const char *>(value));
}
int GetCtrlAttribute(int panel, int control, int attribute, int *value);
int GetCtrlAttribute(int panel, int control, int attribute, unsigned *value);
int GetCtrlAttribute(int panel, int control, int attribute, double *value);
int GetCtrlAttributeStr(int panel, int control, int attribute, char *buffer, std::size_t size);
template <std::size_t N>
int GetCtrlAttribute(int panel, int control, int attribute, char (&buffer)[N]) { return GetCtrlAttributeStr(panel, control, attribute, buffer, N); }
int GetCtrlBoundingRect(int panel, int control, int *top, int *left, int *height, int *width);
int SetCtrlToolTipAttribute(int panel, int control, int attribute, const char *text);
int SetCtrlToolTipAttribute(int panel, int control, int attribute, int value);

// Values: strings replace the text (a text box appends); rings select the item with that value;
// numerics, LEDs, check boxes, toggles, radio buttons and switches take numbers. No events fire.
int SetCtrlValInt(int panel, int control, long long value);
int SetCtrlValDouble(int panel, int control, double value);
int SetCtrlValStr(int panel, int control, const char *value);
template <class T>
int SetCtrlVal(int panel, int control, T value)
{
    if constexpr (std::is_floating_point_v<T>) return SetCtrlValDouble(panel, control, value);
    else if constexpr (std::is_integral_v<T> || std::is_enum_v<T>) return SetCtrlValInt(panel, control, static_cast<long long>(value));
    else return SetCtrlValStr(panel, control, static_cast<const char *>(value));
}
int GetCtrlVal(int panel, int control, int *value);
int GetCtrlVal(int panel, int control, unsigned *value);
int GetCtrlVal(int panel, int control, double *value);
// Text of the control, at most size - 1 bytes, never cutting a double-byte character; text box
// lines are joined with line feeds. On an empty ring the buffer is left unchanged.
int GetCtrlValStr(int panel, int control, char *buffer, std::size_t size);
template <std::size_t N>
int GetCtrlVal(int panel, int control, char (&buffer)[N]) { return GetCtrlValStr(panel, control, buffer, N); }
int ResetTextBox(int panel, int control, const char *text);
int DefaultCtrl(int panel, int control);

// ---- lists and rings ---------------------------------------------------------------------------
// index -1 appends. Ring and list item values are text or integers as the control was made.
int InsertListItem(int panel, int control, int index, const char *label, const char *value);
int InsertListItem(int panel, int control, int index, const char *label, int value);
int DeleteListItem(int panel, int control, int index, int count);
int ClearListCtrl(int panel, int control);
int GetNumListItems(int panel, int control, int *count);
int GetCtrlIndex(int panel, int control, int *index);
int SetCtrlIndex(int panel, int control, int index);
int GetLabelFromIndex(int panel, int control, int index, char *buffer, std::size_t size);
int GetValueFromIndex(int panel, int control, int index, int *value);
int GetValueFromIndexStr(int panel, int control, int index, char *buffer, std::size_t size);
template <std::size_t N>
int GetValueFromIndex(int panel, int control, int index, char (&buffer)[N]) { return GetValueFromIndexStr(panel, control, index, buffer, N); }
int GetIndexFromValue(int panel, int control, int *index, const char *value);
int IsListItemChecked(int panel, int control, int index, int *checked);
int CheckListItem(int panel, int control, int index, int checked);   // no event
int GetNumCheckedItems(int panel, int control, int *count);
int SetListItemImage(int panel, int control, int index, int image);  // VAL_NO_IMAGE, VAL_MARKER, ...
int GetListItemImage(int panel, int control, int index, int *image);
int ReplaceListItem(int panel, int control, int index, const char *label, const char *value);
// A list box as clearing it and inserting its items again would leave it, its items kept: none
// checked, marked by an image, current or selected, scrolled to its start.
int RewindListCtrl(int panel, int control);

// ---- strip charts ----------------------------------------------------------------------------
// Appends one point; the oldest goes once the chart holds its points per screen.
int PlotStripChartPoint(int panel, int control, double y);

// ---- tables of text cells (rows and columns from 1) ---------------------------------------------
int InsertTableRows(int panel, int control, int beforeRow, int count);  // -1 appends
int DeleteTableRows(int panel, int control, int firstRow, int count);   // count -1: to the end
int GetNumTableRows(int panel, int control, int *rows);
int SetTableCellVal(int panel, int control, int row, int column, const char *text);
int GetTableCellVal(int panel, int control, int row, int column, char *buffer, std::size_t size);

// ---- combo box on a string control ---------------------------------------------------------------
int Combo_NewComboBox(int panel, int control);
int Combo_InsertComboItem(int panel, int control, int index, const char *text);
int Combo_DeleteComboItem(int panel, int control, int index, int count);
int Combo_GetIndexFromValue(int panel, int control, int *index, const char *text);

// ---- images ------------------------------------------------------------------------------------
// A 1:1 image of the panel as drawn (the panel need not have been shown). Free with DiscardBitmap.
int GetScaledPanelDisplayBitmap(int panel, int scope, int top, int left, int height, int width, int *bitmap);
int SetCtrlBitmap(int panel, int control, int imageId, int bitmap);
int DiscardBitmap(int bitmap);
enum { VAL_FULL_PANEL = 0, VAL_VISIBLE_AREA = 1 };

// ---- panel state files ---------------------------------------------------------------------------
// Every control's value to a file (a file holds any number of states by index) and back. Recall
// fires no callbacks; a missing or unreadable file, or one without that state of this panel,
// recalls nothing and returns a negative code. Relative names are in the current directory.
int SavePanelState(int panel, const char *file, int state_index);
int RecallPanelState(int panel, const char *file, int state_index);

// ---- movable controls -----------------------------------------------------------------------------
// control -1: every control the panel holds now.
int MakeMovableCtrl(int panel, int control, const char *reserved, int movable, int sizeable,
                    int showFrame, int keepInPanel);

// ---- menus -------------------------------------------------------------------------------------
int LoadMenuBar(int panel, const char *resourceFile, int menuBarResourceId);
int GetPanelMenuBar(int panel);
int SetMenuBarAttribute(int menuBar, int item, int attribute, int value);
int SetMenuBarAttribute(int menuBar, int item, int attribute, const char *value);
int GetMenuBarAttribute(int menuBar, int item, int attribute, int *value);
int InstallMenuCallback(int menuBar, int item, MenuCallbackPtr fn, void *callbackData);
int DiscardMenuBar(int menuBar);
// Pop-up menus: ids 2, 3, 4... in creation order. RunPopupMenu blocks, runs the picked item's
// callback and then returns the picked item id (0 when nothing was picked).
int NewPopupMenu(void);
int NewPopupMenuItem(int menu, const char *label, MenuCallbackPtr fn, void *callbackData);
int RunPopupMenu(int menu, int panel, int top, int left);
int DiscardPopupMenu(int menu);

// ---- toolbar: a row of picture buttons bound to menu items ---------------------------------------
int Toolbar_New(int panel, int menuBar, const char *title, int top, int left, int reserved1, int reserved2,
                int reserved3, int reserved4, int *toolbar);
int Toolbar_InsertItem(int toolbar, int position, int itemType, int active, const char *description,
                       int callbackType, int menuItem, ToolbarCallbackPtr fn, void *callbackData,
                       const char *imageFile);
int Toolbar_Display(int toolbar);
int Toolbar_Discard(int toolbar);
enum { kToolbarButton = 1, kToolbarSeparator = 2 };
enum { kNoCallback = 0, kMenuCallback = 1, kControlCallback = 2 };

// ---- notification area icon ----------------------------------------------------------------------
// The callback hears EVENT_LEFT_CLICK, EVENT_LEFT_DOUBLE_CLICK and EVENT_RIGHT_CLICK on the icon,
// and EVENT_TRAY_MENU_SELECT with the picked menu entry (from 1, separators counted) as eventData.
enum { EVENT_TRAY_MENU_SELECT = 60 };
using TrayIconCallbackPtr = int (*)(int iconHandle, int event, int eventData);
// Without a notification area (or under the test driver) the icon and its menu are kept all the
// same; only nothing shows.
int InstallSysTrayIcon(const char *imageFile, const char *toolTipText, TrayIconCallbackPtr callback, int *iconHandle);
int AttachTrayIconMenu(int iconHandle);
// Appends an entry; a null or empty name appends a separator. *itemIndex (may be null) gets its
// place from 1.
int InsertTrayIconMenuItem(int iconHandle, const char *itemName, int *itemIndex);
int DetachTrayIconMenu(int iconHandle);
int RemoveSysTrayIcon(int iconHandle);

// ---- thread pool ---------------------------------------------------------------------------------
// Functions run on worker threads, at most maxThreads at once (0 or less: one per processor). A
// worker may call MessageBoxA and SetCtrlAttribute: they are carried out on the GUI thread, which
// must be running the event loop (or waiting in a pop-up) to serve them.
using ThreadFunctionPtr = int (*)(void *functionData);
int CmtNewThreadPool(int maxThreads, int *poolHandle);
int CmtScheduleThreadPoolFunction(int poolHandle, ThreadFunctionPtr fn, void *functionData, int *functionId);

// ---- clipboard ---------------------------------------------------------------------------------
int ClipboardPutText(const char *text);
// *text gets a malloc'ed copy (caller frees) or NULL; *available 1 when there was text.
int ClipboardGetText(char **text, int *available);
// The same for a caller with room for maxBytes bytes: a longer text is refused (RT_ERR_BAD_VALUE,
// *text NULL, *available 1), without converting more of it than that room can take.
int ClipboardGetTextUpTo(char **text, int *available, int maxBytes);

// ---- blocking pop-ups ----------------------------------------------------------------------------
// Returns VAL_NO_FILE_SELECTED, VAL_EXISTING_FILE_SELECTED or VAL_NEW_FILE_SELECTED. On cancel the
// path buffer is left as it was. pathBuffer must hold at least 1024 bytes (MAX_PATHNAME_LEN).
enum { MAX_PATHNAME_LEN = 1024 };
int FileSelectPopup(const char *defaultDirectory, const char *defaultFileSpec, const char *fileTypeList,
                    const char *title, int buttonLabel, int restrictDirectory, int restrictExtension,
                    int allowCancel, int allowMakeDirectory, char *pathBuffer);
int MessagePopup(const char *title, const char *message);
int MessageBoxA(void *owner, const char *text, const char *caption, unsigned style);

// ---- opening documents and programs ------------------------------------------------------------
// A program (an executable file; "x.exe" finds "x") is started with no arguments and no shell;
// anything else goes to the desktop's opener. No wait. Returns > 32 on success, as the callers expect.
int OpenDocumentInDefaultViewer(const char *path, int showWindow);
// A file read from elsewhere (a library's help, the guide) goes to the desktop's opener even when
// it is an executable: it is never started as a program here. > 32 on success.
int OpenAsDocument(const char *path);
// Starts a program with an argument list, never through a shell. 0 on success.
int LaunchProgram(const char *program, const char *const *arguments);

// ---- files and paths ---------------------------------------------------------------------------
int GetProjectDir(char *directory);       // the running program's folder, without a final "/"
int GetFileInfo(const char *path, long *size);  // 1 exists, 0 not
int CVI_DeleteFile(const char *path);     // 0 ok, negative on failure
int CVI_CopyFile(const char *source, const char *target);  // 0 ok, negative on failure
int RenameFile(const char *oldPath, const char *newPath);  // 0 ok
// Splits at the last "/" or "\": drive (empty here), directory with its separator, file name.
// Any of the out buffers may be null.
int SplitPath(const char *path, char *drive, char *directory, char *fileName);

// ---- text --------------------------------------------------------------------------------------
// Fmt(target, "%d", n): the only format the programs use. Returns the bytes written.
int Fmt(char *target, const char *format, int value);
int Fmt(char *target, const char *format, const char *value);
// 0 equal, <0, >0. caseSensitive 0 folds ASCII letters only, never the bytes of a GBK character.
int CompareStrings(const char *a, int startA, const char *b, int startB, int caseSensitive);
int StringLength(const char *text);
// Strict decimal: optional sign, digits, nothing else. 1 and *value set; 0 and *value unchanged.
int StrToInt(const char *text, int *value);

// ---- date and time (from the run-time's clock, which tests may set) ----------------------------
int GetSystemDate(int *month, int *day, int *year);
int CVI_GetSystemTime(int *hours, int *minutes, int *seconds);

// ---- GBK <-> UTF-8 for code that talks to other libraries (not needed by programs) ---------------
std::string rt_gbk_to_utf8(const std::string &gbk);
std::string rt_utf8_to_gbk(const std::string &utf8);

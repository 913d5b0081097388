// Test driver for programs on the run-time. Linking it replaces the desktop: blocking pop-ups take
// their answers from a queue the test fills (a pop-up with no answer fails the running test and
// names itself), and every pop-up shown and every document or program opened is recorded.
// Queue and records are emptied at the start of every test. Texts are GBK bytes.
#pragma once

#include <string>
#include <vector>

namespace rt_test {

// Creates the application (offscreen in tests) once; safe to call many times.
void start();

// ---- answers for blocking pop-ups, used in the order queued ------------------------------------
void answerMessageBox(int result);                    // IDOK, IDYES, IDNO, IDCANCEL
void answerMessagePopup();                            // the OK of MessagePopup
// FileSelectPopup: result 0 cancels; otherwise the path is chosen and the pop-up reports 1 or 2
// by whether it exists, as the real one does.
void answerFileSelect(int result, const std::string &path);
void answerPopupMenu(const std::string &label);       // pick the line with this label
void answerPopupMenuNone();                           // leave the pop-up menu without a pick
int pendingAnswers();
void clearAnswers();

// ---- what was shown and opened -----------------------------------------------------------------
struct PopupRecord {
    std::string api;    // "MessageBoxA", "MessagePopup", "FileSelectPopup", "PopupMenu"
    std::string title;  // caption or title
    std::string text;   // message text; for FileSelectPopup the default file and type list
    unsigned style = 0; // MessageBoxA style, FileSelectPopup button label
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

}  // namespace rt_test

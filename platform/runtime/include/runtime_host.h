// Seam between the run-time and whatever answers its blocking pop-ups and carries out "open":
// the real desktop, or the test driver. Texts are GBK, as the programs see them.
#pragma once

#include <string>
#include <vector>

namespace rt {

struct FileSelectRequest {
    std::string directory, fileSpec, typeList, title;
    int button = 0;
    bool restrictDirectory = false, restrictExtension = false, allowCancel = true, allowMakeDirectory = true;
};

class PopupHost {
public:
    virtual ~PopupHost() = default;
    virtual int messageBox(const std::string &text, const std::string &caption, unsigned style) = 0;
    virtual void messagePopup(const std::string &title, const std::string &message) = 0;
    // Returns 0 cancelled, else fills path (the caller decides existing or new).
    virtual int fileSelect(const FileSelectRequest &request, std::string &path) = 0;
    // Returns the 0-based index of the picked line, or -1 for none.
    virtual int popupMenu(int menu, const std::vector<std::string> &labels) = 0;
    virtual int openDocument(const std::string &path) = 0;  // > 32 on success
    virtual int launchProgram(const std::string &program, const std::vector<std::string> &arguments) = 0;
    // The user typed text that GBK cannot hold; it was refused with this message (GBK).
    virtual void inputRefused(const std::string &message) {}
    // Timers tick only when stepped, never from the wall clock.
    virtual bool steppedTimers() const { return true; }
};

// The host in use; nullptr means the real desktop.
void setPopupHost(PopupHost *host);
PopupHost *popupHost();

// The clock behind GetSystemDate and CVI_GetSystemTime: local time plus a settable offset, or a
// fixed moment when one is set.
void setClock(int year, int month, int day, int hour, int minute, int second);
void clearClock();

// The folder GetProjectDir reports and the board library reads its settings from; empty means the
// running executable's folder. Lets each test of a whole program keep its data files in a folder
// of its own.
void setProgramDirectory(const std::string &directory);

}  // namespace rt

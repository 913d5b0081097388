#include "runtime_testing.h"

#include "runtime.h"
#include "runtime_host.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <deque>
#include <variant>

namespace rt_test {
namespace {

struct BoxAnswer { int result; };
struct PopupOk {};
struct FileAnswer { int result; std::string path; };
struct MenuAnswer { std::string label; bool none; };
using Answer = std::variant<BoxAnswer, PopupOk, FileAnswer, MenuAnswer>;

const char *nameOf(const Answer &a)
{
    switch (a.index()) {
    case 0: return "MessageBoxA";
    case 1: return "MessagePopup";
    case 2: return "FileSelectPopup";
    default: return "PopupMenu";
    }
}

class Driver : public rt::PopupHost {
public:
    std::deque<Answer> answers;
    std::vector<PopupRecord> shown;
    std::vector<OpenRecord> opens;
    bool openSucceeds = true;

    // The next answer when it fits this pop-up; otherwise the test fails naming the pop-up.
    template <class T>
    const T *next(const char *api, const std::string &title, const std::string &text)
    {
        if (answers.empty()) {
            ADD_FAILURE() << "unanswered " << api << " \"" << rt_gbk_to_utf8(title) << "\": \""
                          << rt_gbk_to_utf8(text) << "\"";
            return nullptr;
        }
        if (!std::holds_alternative<T>(answers.front())) {
            ADD_FAILURE() << api << " \"" << rt_gbk_to_utf8(title) << "\" shown while the next queued answer is for "
                          << nameOf(answers.front());
            return nullptr;
        }
        current = answers.front();
        answers.pop_front();
        return &std::get<T>(current);
    }

    int messageBox(const std::string &text, const std::string &caption, unsigned style) override
    {
        shown.push_back({"MessageBoxA", caption, text, style});
        auto *a = next<BoxAnswer>("MessageBoxA", caption, text);
        if (a) return a->result;
        // The safe way out: no, cancel, or the only button.
        switch (style & 0xFu) {
        case MB_YESNO: return IDNO;
        case MB_OKCANCEL: case MB_YESNOCANCEL: return IDCANCEL;
        default: return IDOK;
        }
    }

    void messagePopup(const std::string &title, const std::string &message) override
    {
        shown.push_back({"MessagePopup", title, message, 0});
        next<PopupOk>("MessagePopup", title, message);
    }

    int fileSelect(const rt::FileSelectRequest &request, std::string &path) override
    {
        shown.push_back({"FileSelectPopup", request.title, request.fileSpec + "|" + request.typeList,
                         static_cast<unsigned>(request.button)});
        auto *a = next<FileAnswer>("FileSelectPopup", request.title, request.fileSpec);
        if (!a) return 0;
        if (a->result == 0 && !request.allowCancel) {
            ADD_FAILURE() << "FileSelectPopup \"" << rt_gbk_to_utf8(request.title)
                          << "\" has no cancel button but the test cancelled it";
            return 0;
        }
        if (a->result == 0) return 0;
        path = a->path;
        return 1;
    }

    int popupMenu(int, const std::vector<std::string> &labels) override
    {
        std::string all;
        for (auto &l : labels) all += (all.empty() ? "" : "|") + l;
        shown.push_back({"PopupMenu", "", all, 0});
        auto *a = next<MenuAnswer>("PopupMenu", "", all);
        if (!a || a->none) return -1;
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == a->label) return static_cast<int>(i);
        ADD_FAILURE() << "pop-up menu has no line \"" << rt_gbk_to_utf8(a->label) << "\" (lines: " << rt_gbk_to_utf8(all) << ")";
        return -1;
    }

    int openDocument(const std::string &path) override
    {
        opens.push_back({"document", path, {}});
        return openSucceeds ? 33 : 2;
    }

    int launchProgram(const std::string &program, const std::vector<std::string> &arguments) override
    {
        opens.push_back({"program", program, arguments});
        return openSucceeds ? 0 : -1;
    }

private:
    Answer current;
};

Driver &driver()
{
    static Driver d;
    return d;
}

// Every test starts with an empty queue and empty records.
class ResetEachTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override
    {
        clearAnswers();
        clearRecords();
        driver().openSucceeds = true;
        rt::clearClock();
    }
};

struct Install {
    Install()
    {
        rt::setPopupHost(&driver());
        ::testing::UnitTest::GetInstance()->listeners().Append(new ResetEachTest);
    }
};
Install g_install;

}  // namespace

void start()
{
    if (!QCoreApplication::instance()) {
        static char name[] = "runtime-test";
        static char *argv[] = {name, nullptr};
        InitCVIRTEEx(nullptr, argv, nullptr);
    }
}

void answerMessageBox(int result) { driver().answers.push_back(BoxAnswer{result}); }
void answerMessagePopup() { driver().answers.push_back(PopupOk{}); }
void answerFileSelect(int result, const std::string &path) { driver().answers.push_back(FileAnswer{result, path}); }
void answerPopupMenu(const std::string &label) { driver().answers.push_back(MenuAnswer{label, false}); }
void answerPopupMenuNone() { driver().answers.push_back(MenuAnswer{"", true}); }
int pendingAnswers() { return static_cast<int>(driver().answers.size()); }
void clearAnswers() { driver().answers.clear(); }

const std::vector<PopupRecord> &popups() { return driver().shown; }
const std::vector<OpenRecord> &opened() { return driver().opens; }
void clearRecords()
{
    driver().shown.clear();
    driver().opens.clear();
}
void setOpenSucceeds(bool succeeds) { driver().openSucceeds = succeeds; }

}  // namespace rt_test

// Shared inside the run-time only.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QString>

#include "fs_name_qt.h"
#include <cstddef>
#include <string>

class QWidget;

namespace rt {

QString toQ(const char *gbk);
QString toQ(const std::string &gbk);
std::string fromQ(const QString &text);
// Whether every character of the text has a GBK form.
bool fitsGbk(const QString &text);
// Copies at most size - 1 bytes, never cutting a GBK double-byte character, and terminates.
bool isLeadByte(unsigned char c);
void copyBounded(const std::string &text, char *buffer, std::size_t size);
// A GBK path for Qt's file classes (through the one boundary, fs_name.h).
inline QString qPath(const char *gbk) { return fsname::to_qt(gbk ? gbk : ""); }
inline QString qPath(const std::string &gbk) { return fsname::to_qt(gbk); }

// Creates the application object if the program has not (tests, libraries used early).
void ensureApplication();
// The application object of a program, with Qt's own texts in Chinese.
void startApplication(int &argc, char **argv);
bool onGuiThread();
// The top-level widget the keyboard is in, as the window system has it (nullptr when none of
// the program's): Qt's own word can name a hidden window (keyboard_window.cpp).
QWidget *windowWithKeyboard();
void watchKeyboardWindow();
// On X: what the program holds on the clipboard as it ends stays there (clipboard_handover.cpp).
void keepClipboardAfterExit();
// True on a worker thread of a running application: calls into widgets must go to the GUI thread.
inline bool offGuiThread() { return QCoreApplication::instance() && !onGuiThread(); }

// Runs fn on the GUI thread and waits for it, so worker threads may show pop-ups and change
// controls too.
template <class Fn>
auto onGui(Fn fn) -> decltype(fn())
{
    ensureApplication();
    if (onGuiThread()) return fn();
    decltype(fn()) result{};
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
}

}  // namespace rt

// Shared inside the run-time only.
#pragma once

#include <QString>
#include <cstddef>
#include <string>

namespace rt {

QString toQ(const char *gbk);
QString toQ(const std::string &gbk);
std::string fromQ(const QString &text);
// Whether every character of the text has a GBK form.
bool fitsGbk(const QString &text);
// Copies at most size - 1 bytes, never cutting a GBK double-byte character, and terminates.
bool isLeadByte(unsigned char c);
void copyBounded(const std::string &text, char *buffer, std::size_t size);
// "\" and "/" both separate; the result uses "/".
std::string nativePath(const char *path);

// Creates the application object if the program has not (tests, libraries used early).
void ensureApplication();
bool onGuiThread();

}  // namespace rt

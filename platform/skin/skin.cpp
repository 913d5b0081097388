#include "skin.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "fs_name_qt.h"
#include "runtime.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

QApplication *widget_application()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

// Skin names come as GBK bytes. Bytes that are not GBK make no name.
std::optional<QString> name_from_gbk(const char *gbk)
{
    QString name = fsname::to_qt(gbk);
    if (name.isEmpty() && *gbk)
        return std::nullopt;
    return name;
}

// Qt lays out and paints whatever size a sheet asks for, so a length no screen can show (an 8K
// screen is 7680 pixels wide) costs memory and time and shows nothing. Fonts larger than a line of
// a screen cannot show a line either; lengths in em count at the largest font.
constexpr double screen_pixels = 8192;
constexpr double font_pixels = 256;

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }

// The largest number the unit may carry for the property.
double length_limit(std::string_view property, std::string_view unit)
{
    bool font = property == "font" || property == "font-size";
    double pixels = font ? font_pixels : screen_pixels;
    if (unit == "pt") return pixels * 72 / 96;
    if (unit == "em" || unit == "ex") return font ? 16 : screen_pixels / font_pixels;
    return pixels;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Every number of the sheet outside comments, strings, url() and colours, within its limit.
bool lengths_fit(std::string_view sheet)
{
    std::string property, word;
    std::size_t i = 0, n = sheet.size();
    while (i < n) {
        char c = sheet[i];
        if (sheet.substr(i, 2) == "/*") {
            std::size_t end = sheet.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
        } else if (c == '"' || c == '\'') {
            for (++i; i < n && sheet[i] != c; ++i)
                if (sheet[i] == '\\') ++i;
            ++i;
        } else if (c == '#') {
            for (++i; i < n && is_word_char(sheet[i]); ++i) {}
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t start = i;
            while (i < n && is_word_char(sheet[i])) ++i;
            word = lower(sheet.substr(start, i - start));
            if (word == "url" && i < n && sheet[i] == '(') {
                std::size_t end = sheet.find(')', i);
                i = end == std::string_view::npos ? n : end + 1;
            }
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sheet[i + 1])))) {
            std::size_t start = i;
            while (i < n && (std::isdigit(static_cast<unsigned char>(sheet[i])) || sheet[i] == '.')) ++i;
            double number = std::strtod(std::string(sheet.substr(start, i - start)).c_str(), nullptr);
            std::size_t unit = i;
            while (i < n && (std::isalpha(static_cast<unsigned char>(sheet[i])) || sheet[i] == '%')) ++i;
            if (!(number <= length_limit(property, lower(sheet.substr(unit, i - unit))))) return false;
        } else {
            if (c == ':') property = word;
            if (c == ';' || c == '{' || c == '}') property.clear();
            ++i;
        }
    }
    return true;
}

enum class Sheet { unreadable, refused, read };

Sheet read_style_sheet(const QString &path, QString &sheet)
{
    QFileInfo info(path);
    if (!info.isFile())
        return Sheet::unreadable;
    if (info.size() > SKIN_FILE_LIMIT)
        return Sheet::refused;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Sheet::unreadable;
    QByteArray bytes = file.read(SKIN_FILE_LIMIT + 1);
    if (file.error() != QFileDevice::NoError)
        return Sheet::unreadable;
    if (bytes.size() > SKIN_FILE_LIMIT || !lengths_fit(std::string_view(bytes.constData(), bytes.size())))
        return Sheet::refused;
    sheet = QString::fromUtf8(bytes);
    return Sheet::read;
}

void tell_refused(const char *skin_file)
{
    std::string text = std::string("您好！皮肤文件") + skin_file +
                       "太大或其中的尺寸超出屏幕所能显示的范围，无法使用，界面已恢复为无皮肤的样式！";
    MessageBoxA(nullptr, text.c_str(), "brivale-皮肤文件提示", MB_OK | MB_ICONWARNING);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void
SkinApply(const char *skin_file, int, const char *, int, int, int)
{
    QApplication *app = widget_application();
    if (app == nullptr)
        return;
    if (skin_file == nullptr || skin_file[0] == '\0') {
        app->setStyleSheet(QString());
        return;
    }
    std::optional<QString> path = name_from_gbk(skin_file);
    if (!path)
        return;
    QString sheet;
    switch (read_style_sheet(*path, sheet)) {
    case Sheet::unreadable:
        return;
    case Sheet::refused:
        app->setStyleSheet(QString());
        tell_refused(skin_file);
        return;
    case Sheet::read:
        app->setStyleSheet(sheet);
        return;
    }
}

extern "C" __attribute__((visibility("default"))) void SkinRemove(void)
{
    if (QApplication *app = widget_application())
        app->setStyleSheet(QString());
}

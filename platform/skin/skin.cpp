#include "skin.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "fs_name_qt.h"
#include "runtime.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// Box lengths (padding, margin, border, spacing) add up over every widget a window nests, and
// minimum sizes over every control a bar lines up; each is bounded by what one control can use,
// far beyond any shipped skin (at most 24 pixels of padding, 24 of minimum size).
constexpr double box_pixels = 64;
constexpr double control_pixels = 512;

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; }
// What Qt's scanner takes into a name or a number's unit: letters, digits, '_', '-' and non-ASCII.
bool is_name_char(char c) { return is_word_char(c) || static_cast<unsigned char>(c) >= 0x80; }

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// The pixels a number of the property may reach: box lengths and minimum sizes by what a control
// can use, fonts by a line of a screen, anything else by the screen.
double pixel_limit(std::string_view property)
{
    if (property == "font" || property == "font-size") return font_pixels;
    if (property == "min-width" || property == "min-height") return control_pixels;
    const bool border = starts_with(property, "border") && property.find("radius") == std::string_view::npos &&
                        property.find("color") == std::string_view::npos &&
                        property.find("style") == std::string_view::npos &&
                        property.find("image") == std::string_view::npos;
    if (border || starts_with(property, "padding") || starts_with(property, "margin") || property == "spacing")
        return box_pixels;
    return screen_pixels;
}

// The largest number the unit may carry for the property.
double length_limit(std::string_view property, std::string_view unit)
{
    const bool font = property == "font" || property == "font-size";
    const double pixels = pixel_limit(property);
    if (unit == "pt") return pixels * 72 / 96;
    if (unit == "em" || unit == "ex") return font ? 16 : pixels / font_pixels;
    return pixels;
}

std::string lower(std::string_view text)
{
    std::string out(text);
    for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A number as Qt reads it from a length: sign, digits, fraction and exponent, the whole text or
// nothing (Qt takes a number it cannot read as 0). Read the same in every locale.
std::optional<double> qt_number(const std::string &text)
{
    double number = 0;
    const char *end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number, std::chars_format::general);
    if (stop != end || text.empty()) return std::nullopt;
    if (error == std::errc::result_out_of_range)  // too large, or too small to be other than 0
        return text.find("e-") != std::string::npos ? 0 : HUGE_VAL;
    return number;
}

// What the check found in a sheet: whether its numbers fit, and the files its url()s name.
struct Scan {
    bool lengths_fit = true;
    std::vector<std::string> urls;
};

// The name inside url(...) starting at its "(", and where the url ends.
std::size_t read_url(std::string_view sheet, std::size_t open, std::string &name)
{
    std::size_t i = open + 1, n = sheet.size();
    while (i < n && std::isspace(static_cast<unsigned char>(sheet[i]))) ++i;
    if (i < n && (sheet[i] == '"' || sheet[i] == '\'')) {
        const char quote = sheet[i];
        const std::size_t end = sheet.find(quote, i + 1);
        name = sheet.substr(i + 1, (end == std::string_view::npos ? n : end) - i - 1);
        i = end == std::string_view::npos ? n : end + 1;
    }
    const std::size_t close = sheet.find(')', i);
    if (name.empty()) {
        std::string_view inside = sheet.substr(i, (close == std::string_view::npos ? n : close) - i);
        while (!inside.empty() && std::isspace(static_cast<unsigned char>(inside.back()))) inside.remove_suffix(1);
        name = inside;
    }
    return close == std::string_view::npos ? n : close + 1;
}

// Every number of the sheet outside comments, strings, url() and colours, read as Qt reads it
// ("1e6px" is a million pixels), within its limit; numbers inside functions (colours, gradients)
// are no lengths of the property.
Scan scan_sheet(std::string_view sheet)
{
    Scan scan;
    std::string property, word;
    int depth = 0;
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
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
                   (c == '-' && i + 1 < n && std::isalpha(static_cast<unsigned char>(sheet[i + 1])))) {
            std::size_t start = i;
            while (i < n && is_word_char(sheet[i])) ++i;
            word = lower(sheet.substr(start, i - start));
            if (word == "url" && i < n && sheet[i] == '(') {
                std::string name;
                i = read_url(sheet, i, name);
                if (!name.empty()) scan.urls.push_back(name);
            }
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sheet[i + 1])))) {
            // Qt's scanner: digits and a fraction, then a name ("e6px" of "1e6px"), or a per cent.
            std::size_t start = i;
            while (i < n && (std::isdigit(static_cast<unsigned char>(sheet[i])) || sheet[i] == '.')) ++i;
            while (i < n && (is_name_char(sheet[i]) || sheet[i] == '%')) ++i;
            std::string token = lower(sheet.substr(start, i - start));
            std::string unit;
            for (const char *u : {"px", "pt", "em", "ex", "%"})
                if (token.size() > std::strlen(u) && token.compare(token.size() - std::strlen(u), std::string::npos, u) == 0) {
                    unit = u;
                    token.resize(token.size() - unit.size());
                    break;
                }
            const std::optional<double> number = qt_number(token);
            const std::string_view limit_of = depth > 0 ? std::string_view() : std::string_view(property);
            if (number && !(std::fabs(*number) <= length_limit(limit_of, unit))) scan.lengths_fit = false;
        } else {
            if (c == '(') ++depth;
            if (c == ')' && depth > 0) --depth;
            if (c == ':' && depth == 0) property = word;
            if (c == ';' || c == '{' || c == '}') {
                property.clear();
                depth = 0;
            }
            ++i;
        }
    }
    return scan;
}

// Each file a sheet names, as Qt will open it (the sheet's own text, from the current directory),
// like the sheet itself: a file that is not there shows nothing, as in any sheet; a FIFO held the
// program before its first window, a device never ends.
bool named_files_fit(const std::vector<std::string> &urls)
{
    for (const std::string &url : urls) {
        if (url.front() == ':' || starts_with(url, "qrc:")) continue;  // inside the program
        QFileInfo info(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
        if (!info.exists()) continue;
        if (!info.isFile() || info.size() > SKIN_PICTURE_LIMIT) return false;
    }
    return true;
}

enum class Sheet { unreadable, refused, names_refused, read };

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
    if (bytes.size() > SKIN_FILE_LIMIT)
        return Sheet::refused;
    const Scan scan = scan_sheet(std::string_view(bytes.constData(), bytes.size()));
    if (!scan.lengths_fit)
        return Sheet::refused;
    if (!named_files_fit(scan.urls))
        return Sheet::names_refused;
    sheet = QString::fromUtf8(bytes);
    return Sheet::read;
}

void tell_refused(const char *skin_file, Sheet why)
{
    std::string text = std::string("您好！皮肤文件") + skin_file +
                       (why == Sheet::names_refused ? "引用的图片文件不是普通文件或超过4MB"
                                                    : "太大或其中的尺寸超出屏幕所能显示的范围") +
                       "，无法使用，界面已恢复为无皮肤的样式！";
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
    switch (const Sheet read = read_style_sheet(*path, sheet)) {
    case Sheet::unreadable:
        return;
    case Sheet::refused:
    case Sheet::names_refused:
        app->setStyleSheet(QString());
        tell_refused(skin_file, read);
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

#include "skin.h"

#include <QApplication>
#include <QHash>
#include <QLocale>
#include <QResource>
#include <QString>

#include "fs_name.h"
#include "fs_name_qt.h"
#include "runtime.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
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

// A url(...) of the sheet: where it stands and the name inside.
struct Url {
    std::size_t begin = 0, end = 0;
    std::string name;
};

// What the check found in a sheet: whether its numbers fit, and the files its url()s name.
struct Scan {
    bool lengths_fit = true;
    std::vector<Url> urls;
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
                Url url;
                url.begin = start;
                i = url.end = read_url(sheet, i, url.name);
                scan.urls.push_back(std::move(url));
            }
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sheet[i + 1])))) {
            // Qt's scanner: digits and a fraction, then a name ("e6px" of "1e6px"), or a per cent.
            std::size_t start = i;
            while (i < n && (std::isdigit(static_cast<unsigned char>(sheet[i])) || sheet[i] == '.')) ++i;
            while (i < n && (is_name_char(sheet[i]) || sheet[i] == '%')) ++i;
            std::string token = lower(sheet.substr(start, i - start));
            std::string_view unit;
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

// The pictures a sheet names are read once, when the skin is applied, and Qt is handed those
// bytes from memory under a resource folder of this skin's own: Qt opens a picture only when a
// control that shows it is first drawn, and by then its name may lead to another file, a FIFO
// that holds the program for good or a device that never ends.
struct Picture {
    QString name;  // inside the resource folder
    QByteArray bytes;
};

void put_number(QByteArray &out, std::uint64_t value, int bytes)
{
    for (int b = bytes - 1; b >= 0; --b) out.append(static_cast<char>((value >> (8 * b)) & 0xFF));
}

// The pictures as a resource bundle in Qt's binary form (version 1): header, tree (a folder
// holding the files, sorted by the hash Qt searches them by), names, contents.
QByteArray resource_bundle(const std::vector<Picture> &pictures)
{
    std::vector<std::size_t> order(pictures.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return qt_hash(pictures[a].name) < qt_hash(pictures[b].name);
    });
    constexpr int header_size = 20, node_size = 14;
    QByteArray names, contents;
    std::vector<std::uint64_t> name_offsets(pictures.size()), content_offsets(pictures.size());
    for (std::size_t k = 0; k < pictures.size(); ++k) {
        name_offsets[k] = static_cast<std::uint64_t>(names.size());
        put_number(names, static_cast<std::uint64_t>(pictures[k].name.size()), 2);
        put_number(names, qt_hash(pictures[k].name), 4);
        for (QChar c : pictures[k].name) put_number(names, c.unicode(), 2);
        content_offsets[k] = static_cast<std::uint64_t>(contents.size());
        put_number(contents, static_cast<std::uint64_t>(pictures[k].bytes.size()), 4);
        contents.append(pictures[k].bytes);
    }
    QByteArray tree;
    put_number(tree, 0, 4);  // the folder's own name is never read
    put_number(tree, 2, 2);  // a folder
    put_number(tree, pictures.size(), 4);
    put_number(tree, 1, 4);  // its first file is the next node
    for (std::size_t k : order) {
        put_number(tree, name_offsets[k], 4);
        put_number(tree, 0, 2);  // a file, stored as it is
        put_number(tree, QLocale::AnyTerritory, 2);
        put_number(tree, QLocale::C, 2);
        put_number(tree, content_offsets[k], 4);
    }
    const std::uint64_t tree_offset = header_size, names_offset = tree_offset + (pictures.size() + 1) * node_size,
                        contents_offset = names_offset + static_cast<std::uint64_t>(names.size());
    QByteArray bundle("qres");
    put_number(bundle, 1, 4);
    put_number(bundle, tree_offset, 4);
    put_number(bundle, contents_offset, 4);
    put_number(bundle, names_offset, 4);
    return bundle + tree + names + contents;
}

// The pictures of the skin in use, registered with Qt under their folder while the skin is on.
class SkinPictures {
public:
    SkinPictures(std::vector<Picture> pictures, QString folder)
        : folder_(std::move(folder)), bundle_(resource_bundle(pictures))
    {
        registered_ = !pictures.empty() &&
                      QResource::registerResource(reinterpret_cast<const uchar *>(bundle_.constData()), folder_);
    }
    ~SkinPictures()
    {
        if (registered_) QResource::unregisterResource(reinterpret_cast<const uchar *>(bundle_.constData()), folder_);
    }
    SkinPictures(const SkinPictures &) = delete;
    SkinPictures &operator=(const SkinPictures &) = delete;

    bool usable(bool any) const { return registered_ || !any; }

private:
    QString folder_;
    QByteArray bundle_;
    bool registered_ = false;
};

std::unique_ptr<SkinPictures> &pictures_in_use()
{
    static std::unique_ptr<SkinPictures> in_use;
    return in_use;
}

enum class Sheet { unreadable, refused, escaped, names_refused, pictures_too_large, read };

// A picture as it is now: its bytes, none when there is no such file (it shows nothing, as in any
// sheet), or a refusal when it is no regular file of at most SKIN_PICTURE_LIMIT bytes.
struct PictureRead {
    std::optional<Sheet> refused;
    std::optional<QByteArray> bytes;
};

PictureRead read_picture(const std::string &url)
{
    // The sheet's own text names the file, relative to the current directory, as Qt would.
    const std::optional<std::string> gbk = fsname::from_qt(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
    if (!gbk) return {Sheet::names_refused, std::nullopt};
    const std::optional<fsname::RegularBytes> read = fsname::read_regular(*gbk, SKIN_PICTURE_LIMIT);
    if (!read) {
        if (errno == EINVAL || errno == EISDIR || errno == EILSEQ) return {Sheet::names_refused, std::nullopt};
        return {};  // missing, or unreadable now: shows nothing
    }
    if (read->more) return {Sheet::names_refused, std::nullopt};
    return {std::nullopt, QByteArray(read->bytes.data(), static_cast<qsizetype>(read->bytes.size()))};
}

bool inside_program(const std::string &url) { return url.front() == ':' || starts_with(url, "qrc:"); }

// The sheet with each url() naming a file replaced by the picture read now, in a new resource
// folder; none when a picture is refused (why in *why).
std::optional<QByteArray> sheet_with_read_pictures(std::string_view sheet, const std::vector<Url> &urls,
                                                   std::vector<Picture> &pictures, const QString &folder, Sheet *why)
{
    std::map<std::string, QString> read;  // a name, its url in the folder
    long long total = 0;
    QByteArray out;
    std::size_t done = 0;
    for (const Url &url : urls) {
        if (url.name.empty() || inside_program(url.name)) continue;
        auto found = read.find(url.name);
        if (found == read.end()) {
            PictureRead picture = read_picture(url.name);
            if (picture.refused) {
                *why = *picture.refused;
                return std::nullopt;
            }
            // A missing picture gets a name the folder does not hold: it shows nothing.
            QString name = QString::number(pictures.size()) + (picture.bytes ? QString() : QStringLiteral("-none"));
            if (picture.bytes) {
                total += picture.bytes->size();
                if (total > SKIN_PICTURES_TOTAL_LIMIT) {
                    *why = Sheet::pictures_too_large;
                    return std::nullopt;
                }
                pictures.push_back({name, std::move(*picture.bytes)});
            }
            found = read.emplace(url.name, QStringLiteral(":") + folder + QStringLiteral("/") + name).first;
        }
        out.append(sheet.data() + done, static_cast<qsizetype>(url.begin - done));
        out.append("url(" + found->second.toUtf8() + ")");
        done = url.end;
    }
    out.append(sheet.data() + done, static_cast<qsizetype>(sheet.size() - done));
    return out;
}

// A new resource folder for each skin applied: pictures Qt keeps by name are never taken for
// another skin's.
QString new_picture_folder()
{
    static unsigned long long applied = 0;
    return QStringLiteral("/brivale-skin-pictures-%1").arg(++applied);
}

Sheet read_style_sheet(const QString &path, QString &sheet, std::unique_ptr<SkinPictures> &pictures)
{
    const std::optional<std::string> gbk = fsname::from_qt(path);
    const std::optional<fsname::RegularBytes> file = gbk ? fsname::read_regular(*gbk, SKIN_FILE_LIMIT) : std::nullopt;
    if (!file)
        return Sheet::unreadable;
    if (file->more)
        return Sheet::refused;
    const std::string_view text(file->bytes);
    // Qt turns escapes into the characters they stand for before it reads the sheet, anywhere in
    // it: an escaped "url(" or number would pass every check here unseen.
    if (text.find('\\') != std::string_view::npos)
        return Sheet::escaped;
    const Scan scan = scan_sheet(text);
    if (!scan.lengths_fit)
        return Sheet::refused;
    std::vector<Picture> read;
    const QString folder = new_picture_folder();
    Sheet why = Sheet::names_refused;
    const std::optional<QByteArray> rewritten = sheet_with_read_pictures(text, scan.urls, read, folder, &why);
    if (!rewritten)
        return why;
    const bool any = !read.empty();
    pictures = std::make_unique<SkinPictures>(std::move(read), folder);
    if (!pictures->usable(any))
        return Sheet::unreadable;
    sheet = QString::fromUtf8(*rewritten);
    return Sheet::read;
}

const char *refusal_reason(Sheet why)
{
    switch (why) {
    case Sheet::names_refused: return "引用的图片文件不是普通文件或超过4MB";
    case Sheet::pictures_too_large: return "引用的图片文件合计超过32MB";
    case Sheet::escaped: return "中含有反斜杠转义";
    default: return "太大或其中的尺寸超出屏幕所能显示的范围";
    }
}

void tell_refused(const char *skin_file, Sheet why)
{
    std::string text = std::string("您好！皮肤文件") + skin_file + refusal_reason(why) +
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
        SkinRemove();
        return;
    }
    std::optional<QString> path = name_from_gbk(skin_file);
    if (!path)
        return;
    QString sheet;
    std::unique_ptr<SkinPictures> pictures;
    switch (const Sheet read = read_style_sheet(*path, sheet, pictures)) {
    case Sheet::unreadable:
        return;
    case Sheet::read:
        app->setStyleSheet(sheet);
        // The skin before is no longer drawn: its pictures go.
        pictures_in_use() = std::move(pictures);
        return;
    default:
        SkinRemove();
        tell_refused(skin_file, read);
        return;
    }
}

extern "C" __attribute__((visibility("default"))) void SkinRemove(void)
{
    if (QApplication *app = widget_application()) {
        app->setStyleSheet(QString());
        pictures_in_use().reset();
    }
}

// GBK conversion at the layer's edge, and the text helpers the programs call.
#include "rt_internal.h"
#include "runtime.h"

#include <iconv.h>

#include "charsets.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace rt {
namespace {

// iconv is handed a short window of the text at a time: on a character it cannot convert it has
// done work for all the input it was given, so a text full of such characters (emoji pasted, noise
// on a serial line) would cost that much per character.
constexpr std::size_t kWindow = 64;

// Converts with iconv; characters the target cannot hold become '?'. Returns false when some did.
bool convert(const char *to, const char *from, std::string_view in, std::string &out)
{
    if (charsets::ascii(in)) {
        out.assign(in);
        return true;
    }
    out.clear();
    iconv_t cd = charsets::descriptor(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    bool exact = true;
    char buffer[4 * kWindow];
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    while (left > 0) {
        size_t window = std::min(left, kWindow);
        size_t windowLeft = window;
        char *dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd, &src, &windowLeft, &dst, &room);
        out.append(buffer, dst - buffer);
        left -= window - windowLeft;
        if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
        if (errno == EINVAL && left > windowLeft) continue;  // a character cut by the window's end, not the text's
        exact = false;  // invalid or unconvertible input: skip one byte (or one UTF-8 character)
        size_t skip = 1;
        if (std::strcmp(from, "UTF-8") == 0)
            while (skip < left && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
        out.push_back('?');
        src += skip;
        left -= skip;
    }
    return exact;
}

}  // namespace

bool isLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

QString toQ(const char *gbk) { return gbk ? toQ(std::string(gbk)) : QString(); }

QString toQ(const std::string &gbk)
{
    std::string utf8;
    convert("UTF-8", "GBK", gbk, utf8);
    return QString::fromUtf8(utf8);
}

std::string fromQ(const QString &text)
{
    std::string gbk;
    convert("GBK", "UTF-8", text.toUtf8().toStdString(), gbk);
    return gbk;
}

bool fitsGbk(const QString &text)
{
    std::string gbk;
    return convert("GBK", "UTF-8", text.toUtf8().toStdString(), gbk);
}

void copyBounded(const std::string &text, char *buffer, std::size_t size)
{
    if (!buffer || size == 0) return;
    std::size_t n = 0;
    while (n < text.size()) {
        std::size_t step = (isLeadByte(static_cast<unsigned char>(text[n])) && n + 1 < text.size()) ? 2 : 1;
        if (n + step > size - 1) break;
        n += step;
    }
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

}  // namespace rt

using rt::isLeadByte;

std::string rt_gbk_to_utf8(const std::string &gbk) { return rt::toQ(gbk).toUtf8().toStdString(); }
std::string rt_utf8_to_gbk(const std::string &utf8) { return rt::fromQ(QString::fromUtf8(utf8)); }

int Fmt(char *target, const char *format, int value)
{
    if (!target || !format) return -1;
    if (std::strcmp(format, "%d") != 0 && std::strcmp(format, "%i") != 0) return -1;
    return std::snprintf(target, 16, "%d", value);
}

int Fmt(char *target, const char *format, const char *value)
{
    if (!target || !format || std::strcmp(format, "%s") != 0) return -1;
    std::size_t n = std::strlen(value ? value : "");
    std::memmove(target, value ? value : "", n + 1);
    return static_cast<int>(n);
}

int CompareStrings(const char *a, int startA, const char *b, int startB, int caseSensitive)
{
    if (!a || !b || startA < 0 || startB < 0) return a == b ? 0 : (a ? 1 : -1);
    if (static_cast<std::size_t>(startA) > std::strlen(a) || static_cast<std::size_t>(startB) > std::strlen(b)) return -1;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(a) + startA;
    const unsigned char *q = reinterpret_cast<const unsigned char *>(b) + startB;
    bool trailP = false, trailQ = false;  // the byte after a lead byte is never folded
    for (;; ++p, ++q) {
        unsigned char x = *p, y = *q;
        if (!caseSensitive) {
            if (!trailP && x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
            if (!trailQ && y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        }
        if (x != y) return x < y ? -1 : 1;
        if (x == 0) return 0;
        trailP = !trailP && isLeadByte(*p);
        trailQ = !trailQ && isLeadByte(*q);
    }
}

int StringLength(const char *text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

int StrToInt(const char *text, int *value)
{
    if (!text || !value) return 0;
    const char *p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = (*p++ == '-');
    if (*p < '0' || *p > '9') return 0;
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > 2147483648LL) return 0;
    }
    if (*p != '\0') return 0;
    if (negative) n = -n;
    if (n > 2147483647LL || n < -2147483648LL) return 0;
    *value = static_cast<int>(n);
    return 1;
}

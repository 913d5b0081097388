// Conversions between GBK and UTF-8 are asked for once per text shown, name opened or item
// listed: opening an iconv descriptor loads its tables and cost more than the conversion.
// Each thread keeps the descriptors it opened.
#pragma once

#include <iconv.h>

#include <string>
#include <string_view>
#include <vector>

namespace charsets {

// A descriptor in its initial state, or (iconv_t)-1 when the pair is unknown.
inline iconv_t descriptor(const char *to, const char *from)
{
    struct Open {
        std::string to, from;
        iconv_t cd;
    };
    struct Kept {
        std::vector<Open> open;
        ~Kept()
        {
            for (Open &o : open) iconv_close(o.cd);
        }
    };
    thread_local Kept kept;
    for (Open &o : kept.open)
        if (o.to == to && o.from == from) {
            iconv(o.cd, nullptr, nullptr, nullptr, nullptr);
            return o.cd;
        }
    iconv_t cd = iconv_open(to, from);
    if (cd != reinterpret_cast<iconv_t>(-1)) kept.open.push_back({to, from, cd});
    return cd;
}

// GBK and UTF-8 hold ASCII alike: such text needs no conversion.
inline bool ascii(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace charsets

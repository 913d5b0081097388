// Double-byte awareness of the GBK code page: a lead byte 0x81..0xFE and the trail byte after it
// form one character. Only a byte that can be a trail (0x40..0xFE without 0x7F) is taken as one, so
// a lead byte before a control byte, a quote or the end of the text stands alone; for GBK text this
// is the same as pairing a lead with whatever follows.
#pragma once
#include <cstddef>

namespace brivale::gbk {

inline bool is_lead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool is_trail(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Length (1 or 2) of the character at p, given the end of the text.
inline std::size_t char_len(const char *p, const char *end)
{
    return (p + 1 < end && is_lead(static_cast<unsigned char>(p[0])) &&
            is_trail(static_cast<unsigned char>(p[1])))
               ? 2
               : 1;
}

inline bool is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Largest length <= limit that ends on a character boundary of text[0..length).
inline std::size_t bounded_length(const char *text, std::size_t length, std::size_t limit)
{
    if (length <= limit)
        return length;
    const char *end = text + length;
    std::size_t n = 0;
    while (n < limit) {
        std::size_t step = char_len(text + n, end);
        if (n + step > limit)
            break;
        n += step;
    }
    return n;
}

}  // namespace brivale::gbk

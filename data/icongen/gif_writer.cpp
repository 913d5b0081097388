#include "gif_writer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

struct Palette {
    std::vector<QRgb> colours;
    std::unordered_map<QRgb, std::uint8_t> index_of;

    std::uint8_t nearest(QRgb c)
    {
        if (auto it = index_of.find(c); it != index_of.end())
            return it->second;
        int best = 0;
        int best_distance = std::numeric_limits<int>::max();
        for (int i = 0; i < static_cast<int>(colours.size()); ++i) {
            int dr = qRed(c) - qRed(colours[i]);
            int dg = qGreen(c) - qGreen(colours[i]);
            int db = qBlue(c) - qBlue(colours[i]);
            int d = dr * dr + dg * dg + db * db;
            if (d < best_distance) {
                best_distance = d;
                best = i;
            }
        }
        index_of.emplace(c, static_cast<std::uint8_t>(best));
        return static_cast<std::uint8_t>(best);
    }
};

Palette build_palette(const QList<QImage> &frames)
{
    std::unordered_map<QRgb, long> counts;
    for (const QImage &f : frames)
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                ++counts[f.pixel(x, y) | 0xFF000000u];
    std::vector<std::pair<QRgb, long>> by_count(counts.begin(), counts.end());
    std::sort(by_count.begin(), by_count.end(), [](const auto &a, const auto &b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    Palette p;
    for (std::size_t i = 0; i < by_count.size() && i < 256; ++i) {
        p.index_of.emplace(by_count[i].first, static_cast<std::uint8_t>(i));
        p.colours.push_back(by_count[i].first);
    }
    while (p.colours.size() < 256)
        p.colours.push_back(0xFF000000u);
    return p;
}

class BitPacker {
  public:
    void put(unsigned code, int width)
    {
        accumulator_ |= static_cast<std::uint32_t>(code) << bits_;
        bits_ += width;
        while (bits_ >= 8) {
            bytes_.push_back(static_cast<char>(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            bits_ -= 8;
        }
    }
    QByteArray finish()
    {
        if (bits_ > 0)
            bytes_.push_back(static_cast<char>(accumulator_ & 0xFF));
        return bytes_;
    }

  private:
    QByteArray bytes_;
    std::uint32_t accumulator_ = 0;
    int bits_ = 0;
};

// Variable-width LZW as GIF wants it, 8-bit pixels.
QByteArray lzw_encode(const std::vector<std::uint8_t> &pixels)
{
    constexpr unsigned clear_code = 256;
    constexpr unsigned end_code = 257;
    BitPacker out;
    std::unordered_map<std::uint32_t, unsigned> table;
    unsigned next_code = 258;
    int width = 9;
    out.put(clear_code, width);
    if (pixels.empty()) {
        out.put(end_code, width);
        return out.finish();
    }
    unsigned prefix = pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        std::uint32_t key = (prefix << 8) | pixels[i];
        if (auto it = table.find(key); it != table.end()) {
            prefix = it->second;
            continue;
        }
        out.put(prefix, width);
        if (next_code < 4096) {
            table.emplace(key, next_code++);
            if (next_code > (1u << width) && width < 12)
                ++width;
        } else {
            out.put(clear_code, width);
            table.clear();
            next_code = 258;
            width = 9;
        }
        prefix = pixels[i];
    }
    out.put(prefix, width);
    out.put(end_code, width);
    return out.finish();
}

void put_u16(QByteArray &out, int v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put_sub_blocks(QByteArray &out, const QByteArray &data)
{
    for (qsizetype at = 0; at < data.size(); at += 255) {
        qsizetype n = std::min<qsizetype>(255, data.size() - at);
        out.push_back(static_cast<char>(n));
        out.append(data.mid(at, n));
    }
    out.push_back('\0');
}

} // namespace

QByteArray write_looping_gif(const QList<QImage> &frames, int delay_centiseconds)
{
    if (frames.isEmpty())
        return {};
    const int w = frames.front().width();
    const int h = frames.front().height();
    Palette palette = build_palette(frames);

    QByteArray out("GIF89a");
    put_u16(out, w);
    put_u16(out, h);
    out.push_back(static_cast<char>(0xF7)); // global table of 256 entries
    out.push_back('\0');
    out.push_back('\0');
    for (QRgb c : palette.colours) {
        out.push_back(static_cast<char>(qRed(c)));
        out.push_back(static_cast<char>(qGreen(c)));
        out.push_back(static_cast<char>(qBlue(c)));
    }
    out.append("\x21\xFF\x0B"
               "NETSCAPE2.0"
               "\x03\x01\x00\x00\x00",
               19); // loop for ever

    for (const QImage &frame : frames) {
        out.append("\x21\xF9\x04\x04", 4); // graphic control: keep the frame, no transparency
        put_u16(out, delay_centiseconds);
        out.append("\x00\x00", 2);
        out.push_back(',');
        put_u16(out, 0);
        put_u16(out, 0);
        put_u16(out, w);
        put_u16(out, h);
        out.push_back('\0');
        std::vector<std::uint8_t> pixels;
        pixels.reserve(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(palette.nearest(frame.pixel(x, y) | 0xFF000000u));
        out.push_back('\x08');
        put_sub_blocks(out, lzw_encode(pixels));
    }
    out.push_back(';');
    return out;
}

/*
 * Encodes equally sized straight-alpha ARGB frames as a looping GIF89a. EncodeGif checks the
 * sizes, builds one Palette from all frames, and writes the header, a 256-entry global colour
 * table and the loop extension. Then, for each frame, it writes a graphic control block, an image
 * descriptor and Lzw's data. Palette composes each visible pixel over the matte, buckets colours
 * by a 5-bit key, and keeps the averages of up to 255 most frequent buckets; Index then maps
 * pixels to the nearest entry through a cache. Index 255 is reserved for transparency.
 */
#include "tools/res-compiler/gif_writer.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace rescomp {

namespace {

// Also used as the cap on palette size, so colour indices stay at 0 to 254 and never collide with
// transparency.
constexpr int kTransparent = 255;  // palette index of transparent pixels
// With 8-bit indices the clear code is 256, the end code is 257, the first new code is 258, and
// codes start 9 bits wide.
constexpr int kMinCodeSize = 8;

// Writes the value little-endian, low byte first, as every GIF 16-bit field is stored.
void Put16(std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

// Composes a pixel over the matte colour.
uint32_t OverMatte(uint32_t argb, uint32_t matte) {
    // Blends each channel as (c*a + m*(255-a))/255. For example, c=200, a=128 and m=255 give
    // 57985/255, which is 227. The result carries no alpha byte.
    const uint32_t a = argb >> 24;
    auto ch = [&](int shift) {
        const uint32_t c = (argb >> shift) & 0xFF;
        const uint32_t m = (matte >> shift) & 0xFF;
        return (c * a + m * (255 - a)) / 255;
    };
    return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

// 5 bits a channel: up to 32768 colours before the reduction to the palette.
uint32_t Key(uint32_t rgb) {
    // Keeps the top 5 bits of each channel. For example, 0xFF8040 gives 31, 16 and 8, and the key
    // is 31744 + 512 + 8 = 32264.
    return ((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F);
}

// The 255 most frequent colours (5 bits a channel); every pixel maps to the nearest of them.
class Palette {
public:
    Palette(const std::vector<GifFrame>& frames, uint32_t matte) : m_matte(matte) {
        // Maps each key to its pixel count and the sums of its three channels; the 64-bit sums
        // avoid overflow on large frame sets. Pixels with alpha below 32 are skipped, the same
        // threshold Index uses.
        std::map<uint32_t, std::pair<size_t, uint64_t[3]>> counts;
        for (const GifFrame& f : frames)
            for (const uint32_t p : f.argb) {
                if ((p >> 24) < 32)
                    continue;
                const uint32_t rgb = OverMatte(p, m_matte);
                auto& e = counts[Key(rgb)];
                ++e.first;
                e.second[0] += (rgb >> 16) & 0xFF;
                e.second[1] += (rgb >> 8) & 0xFF;
                e.second[2] += rgb & 0xFF;
            }
        std::vector<std::pair<size_t, uint32_t>> byCount;
        for (const auto& [key, e] : counts) {
            // A bucket's colour is the average of the real composed colours that fell into it, not
            // the bucket's corner value.
            const uint32_t rgb =
                static_cast<uint32_t>((e.second[0] / e.first) << 16 | (e.second[1] / e.first) << 8 |
                                      (e.second[2] / e.first));
            byCount.push_back({e.first, rgb});
        }
        // stable_sort by descending count, so buckets with equal counts keep the map's ascending
        // key order.
        std::stable_sort(byCount.begin(), byCount.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (size_t i = 0; i < byCount.size() && i < kTransparent; ++i)
            m_colours.push_back(byCount[i].second);
        // When every pixel is transparent, a single white entry keeps the palette from being
        // empty.
        if (m_colours.empty())
            m_colours.push_back(0xFFFFFF);
    }

    // Finds the nearest entry by squared RGB distance. Only a strictly smaller distance replaces
    // the best, so ties go to the lower index. Results are cached by composed RGB, which skips the
    // scan for repeated colours.
    int Index(uint32_t argb) {
        if ((argb >> 24) < 32)
            return kTransparent;
        const uint32_t rgb = OverMatte(argb, m_matte);
        const auto hit = m_cache.find(rgb);
        if (hit != m_cache.end())
            return hit->second;
        int best = 0;
        long bestD = -1;
        for (size_t i = 0; i < m_colours.size(); ++i) {
            const uint32_t c = m_colours[i];
            const long dr = static_cast<long>((c >> 16) & 0xFF) - ((rgb >> 16) & 0xFF);
            const long dg = static_cast<long>((c >> 8) & 0xFF) - ((rgb >> 8) & 0xFF);
            const long db = static_cast<long>(c & 0xFF) - (rgb & 0xFF);
            const long d = dr * dr + dg * dg + db * db;
            if (bestD < 0 || d < bestD) {
                bestD = d;
                best = static_cast<int>(i);
            }
        }
        m_cache[rgb] = best;
        return best;
    }

    // Writes all 256 entries (768 bytes); the unused slots, including 255, are padded with white
    // to match the table size declared in the header byte.
    void Write(std::string& out) const {
        for (int i = 0; i < 256; ++i) {
            const uint32_t c = i < static_cast<int>(m_colours.size()) ? m_colours[i] : 0xFFFFFF;
            out += static_cast<char>((c >> 16) & 0xFF);
            out += static_cast<char>((c >> 8) & 0xFF);
            out += static_cast<char>(c & 0xFF);
        }
    }

private:
    uint32_t m_matte;
    std::vector<uint32_t> m_colours;
    std::map<uint32_t, int> m_cache;
};

// Variable-length LZW of 8-bit indices, as GIF packs it (LSB first, 255-byte sub-blocks).
std::string Lzw(const std::vector<uint8_t>& indices) {
    const int clear = 1 << kMinCodeSize;
    const int end = clear + 1;
    std::string bytes;
    uint32_t bitBuf = 0;
    int bitCount = 0;
    int codeSize = kMinCodeSize + 1;
    // Packs each code LSB-first at the current width, flushes whole bytes, and leaves any
    // remaining bits in bitBuf.
    auto emit = [&](int code) {
        bitBuf |= static_cast<uint32_t>(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            bytes += static_cast<char>(bitBuf & 0xFF);
            bitBuf >>= 8;
            bitCount -= 8;
        }
    };
    // The dictionary maps a pair of prefix code and next index to its code; single indices are
    // codes 0 to 255 without being stored.
    std::map<std::pair<int, uint8_t>, int> dict;
    int next = end + 1;
    emit(clear);
    int prefix = -1;
    for (const uint8_t k : indices) {
        if (prefix < 0) {
            prefix = k;
            continue;
        }
        const auto it = dict.find({prefix, k});
        if (it != dict.end()) {
            prefix = it->second;
            continue;
        }
        emit(prefix);
        dict[{prefix, k}] = next++;
        // After code next-1 is added, the width grows once that code reaches 1 << codeSize; for
        // example, adding code 512 switches from 9 to 10 bits.
        if (next - 1 >= (1 << codeSize))
            ++codeSize;
        // Once code 4095 has been assigned, a clear code is sent and the dictionary and width
        // reset, so codes never exceed 12 bits.
        if (next - 1 == 4095) {
            emit(clear);
            dict.clear();
            next = end + 1;
            codeSize = kMinCodeSize + 1;
        }
        prefix = k;
    }
    // Flushes the pending prefix; empty input yields only the clear and end codes.
    if (prefix >= 0)
        emit(prefix);
    emit(end);
    if (bitCount > 0)
        bytes += static_cast<char>(bitBuf & 0xFF);
    std::string blocks;
    // Splits the data into sub-blocks of at most 255 bytes, each preceded by its length, and a
    // zero byte ends the data. For example, 600 bytes become blocks of 255, 255 and 90.
    for (size_t pos = 0; pos < bytes.size(); pos += 255) {
        const size_t n = std::min<size_t>(255, bytes.size() - pos);
        blocks += static_cast<char>(n);
        blocks += bytes.substr(pos, n);
    }
    return blocks + '\0';
}

}  // namespace

std::string EncodeGif(const std::vector<GifFrame>& frames, int delayCs, uint32_t matteRgb) {
    if (frames.empty())
        throw std::runtime_error("no frames");
    const int w = frames[0].width;
    const int h = frames[0].height;
    // The limit of 65535 comes from the 16-bit width and height fields.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535)
        throw std::runtime_error("bad frame size");
    for (const GifFrame& f : frames)
        if (f.width != w || f.height != h || f.argb.size() != static_cast<size_t>(w) * h)
            throw std::runtime_error("frames differ in size");
    Palette palette(frames, matteRgb);
    std::string out = "GIF89a";
    Put16(out, w);
    Put16(out, h);
    // The background index is then set to kTransparent, and the aspect-ratio byte is 0.
    out += static_cast<char>(0xF7);  // global table of 256 colours
    out += static_cast<char>(kTransparent);
    out += '\0';
    palette.Write(out);
    // Loop forever.
    out += "\x21\xFF\x0BNETSCAPE2.0\x03\x01";
    Put16(out, 0);
    out += '\0';
    for (const GifFrame& f : frames) {
        // Graphic control: restore to background (the frames are whole pictures with
        // transparent parts), transparent index set.
        out += "\x21\xF9\x04";
        // Disposal 2 (bits 0x08) plus the transparent-colour flag 0x01.
        out += static_cast<char>(0x09);
        // Delays below 2 cs, such as 0 or 1, are raised to 2.
        Put16(out, std::max(delayCs, 2));
        out += static_cast<char>(kTransparent);
        out += '\0';
        // The image descriptor covers the whole canvas from 0,0, and its zero flags byte means no
        // local colour table.
        out += '\x2C';
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, w);
        Put16(out, h);
        out += '\0';
        std::vector<uint8_t> indices(f.argb.size());
        for (size_t i = 0; i < f.argb.size(); ++i)
            indices[i] = static_cast<uint8_t>(palette.Index(f.argb[i]));
        out += static_cast<char>(kMinCodeSize);
        out += Lzw(indices);
    }
    // The trailer byte 0x3B ends the file.
    return out + '\x3B';
}

}  // namespace rescomp

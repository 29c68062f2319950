/*
 * Finds what changed between two recorded paintings as a list of rectangles. Fingerprint hashes
 * every field of each render operation that can affect pixels and stores the operation's bounds,
 * cut to the surface and its clip. Damage drops the common prefix and suffix of the two
 * fingerprint lists and matches the middle parts by longest common subsequence. It then collects
 * the bounds of the unmatched operations from both sides. Merge joins touching rectangles and caps
 * their count.
 */
#include "sdl/damage.h"

#include <algorithm>
#include <cstring>

#include "sdl/pixel_ops.h"

namespace SOUI {
namespace raster {

namespace {

// Hashes byte by byte: each byte is XORed into the state, which is then multiplied. Field order
// therefore matters, and both paintings must feed fields in the same order.
class Hasher {
public:
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) {
            m_h ^= p[i];
            m_h *= 0x100000001b3ull;
        }
    }
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof(v));
    }
    void Rect(const CRect& r) {
        // Copied into a plain int32 array so the hash depends only on the four coordinates, not on
        // CRect's layout.
        const int32_t v[4] = {r.left, r.top, r.right, r.bottom};
        Bytes(v, sizeof(v));
    }
    void Text(const SStringW& s) {
        // The length goes in first, so consecutive texts "ab","c" and "a","bc" hash differently.
        Value(s.GetLength());
        Bytes(s.c_str(), sizeof(wchar_t) * static_cast<size_t>(s.GetLength()));
    }
    uint64_t Get() const { return m_h; }

private:
    uint64_t m_h = 0xcbf29ce484222325ull;
};

// A bitmap made at run time (no resource key) may be a new object with the
// same pixels on every painting: its pixels are what counts.
void HashBitmap(Hasher& h, IBitmap* bmp, const SStringW& key) {
    if (!bmp) {
        h.Value(0);
        return;
    }
    h.Value(bmp->Width());
    h.Value(bmp->Height());
    if (!key.IsEmpty()) {
        // With a key, the object's address and the key stand for its content, and the pixels are
        // not read. A bitmap of that key at a new address counts as changed.
        h.Value(reinterpret_cast<uintptr_t>(bmp));
        h.Text(key);
        return;
    }
    // Without a key, every pixel is hashed at 4 bytes each. For example, a 100×50 bitmap reads
    // 20000 bytes.
    h.Bytes(bmp->GetPixelBits(),
            sizeof(uint32_t) * static_cast<size_t>(bmp->Width()) * bmp->Height());
}

// Each merge restarts the scan, since the grown rectangle may now touch one already passed.
// Sharing only an edge or a corner counts as touching because the tests use <=.
std::vector<CRect> Merge(std::vector<CRect> rects, size_t maxRects) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (size_t i = 0; i < rects.size() && !merged; ++i)
            for (size_t j = i + 1; j < rects.size(); ++j) {
                const CRect& a = rects[i];
                const CRect& b = rects[j];
                const bool touch = a.left <= b.right && b.left <= a.right && a.top <= b.bottom &&
                                   b.top <= a.bottom;
                if (touch) {
                    rects[i] = Union(a, b);
                    rects.erase(rects.begin() + static_cast<long>(j));
                    merged = true;
                    break;
                }
            }
    }
    // Too many rectangles after merging collapse into their single bounding rectangle.
    if (rects.size() > maxRects) {
        CRect all;
        for (const CRect& r : rects)
            all = Union(all, r);
        rects.assign(1, all);
    }
    return rects;
}

}  // namespace

std::vector<SOpPrint> Fingerprint(const std::vector<SRenderOp>& ops, CSize size) {
    std::vector<SOpPrint> out;
    out.reserve(ops.size());
    const CRect all(0, 0, size.cx, size.cy);
    for (const SRenderOp& op : ops) {
        Hasher h;
        h.Value(static_cast<int>(op.kind));
        h.Rect(op.rect);
        h.Rect(op.clip);
        h.Value(op.color);
        h.Text(op.skin);
        h.Text(op.skinClass);
        h.Value(op.state);
        h.Value(op.alpha);
        h.Text(op.text);
        h.Text(op.font.face);
        h.Value(op.font.size);
        h.Value(static_cast<int>(op.font.bold) | (op.font.italic << 1) | (op.font.underline << 2) |
                (op.font.strike << 3));
        h.Value(op.format);
        HashBitmap(h, op.bitmap.get(), op.bitmapKey);
        h.Rect(op.src);
        h.Value(op.expand);
        h.Value(op.filter);
        SOpPrint print;
        print.hash = h.Get();
        // A clear touches the whole surface whatever its rect. Other operations are cut to the
        // surface, then to their clip when the clip is not empty.
        CRect bounds = op.kind == SRenderOp::kClear ? all : (op.rect & all);
        if (!op.clip.IsRectEmpty())
            bounds = bounds & op.clip;
        print.bounds = bounds;
        out.push_back(print);
    }
    return out;
}

std::vector<CRect> Damage(const std::vector<SOpPrint>& before, const std::vector<SOpPrint>& after,
                          size_t maxRects) {
    // Example: before A B C D and after A X C D give prefix 1 and suffix 2, leaving one operation
    // in each middle part.
    size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    size_t suffix = 0;
    // The suffix counts only operations outside the prefix, so the two never overlap when one list
    // is a prefix of the other.
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const size_t na = before.size() - prefix - suffix;
    const size_t nb = after.size() - prefix - suffix;
    std::vector<bool> keptA(na, false);
    std::vector<bool> keptB(nb, false);
    // The longest common sequence of the middle parts, when they are small.
    if (na > 0 && nb > 0 && na * nb <= 250000) {
        const size_t w = nb + 1;
        std::vector<uint32_t> len((na + 1) * w, 0);
        // len[i*w+j] is the common subsequence length of before's middle from i and after's middle
        // from j. It is filled from the end backwards, and row na and column nb stay zero.
        for (size_t i = na; i-- > 0;)
            for (size_t j = nb; j-- > 0;)
                len[i * w + j] = before[prefix + i] == after[prefix + j]
                                     ? len[(i + 1) * w + j + 1] + 1
                                     : std::max(len[(i + 1) * w + j], len[i * w + j + 1]);
        size_t i = 0;
        size_t j = 0;
        while (i < na && j < nb) {
            if (before[prefix + i] == after[prefix + j]) {
                keptA[i++] = true;
                keptB[j++] = true;
            } else if (len[(i + 1) * w + j] >= len[i * w + j + 1]) {
                ++i;
            } else {
                ++j;
            }
        }
    }
    std::vector<CRect> rects;
    // Empty bounds touch no pixels and are left out.
    for (size_t i = 0; i < na; ++i)
        if (!keptA[i] && !before[prefix + i].bounds.IsRectEmpty())
            rects.push_back(before[prefix + i].bounds);
    for (size_t j = 0; j < nb; ++j)
        if (!keptB[j] && !after[prefix + j].bounds.IsRectEmpty())
            rects.push_back(after[prefix + j].bounds);
    return Merge(std::move(rects), maxRects);
}

}  // namespace raster
}  // namespace SOUI

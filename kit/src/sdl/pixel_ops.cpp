#include "sdl/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace SOUI {
namespace raster {

CRect Intersect(const CRect& a, const CRect& b) {
    return a & b;
}

CRect Union(const CRect& a, const CRect& b) {
    if (a.IsRectEmpty())
        return b;
    if (b.IsRectEmpty())
        return a;
    return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

void FillRect(SBitmap& dst, const CRect& r, uint32_t color, bool blend) {
    if (r.IsRectEmpty())
        return;
    uint32_t* base = dst.LockPixelBits();
    const int stride = dst.Width();
    const bool opaque = (color >> 24) == 255;
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = base + static_cast<size_t>(y) * stride;
        if (!blend || opaque) {
            std::fill(row + r.left, row + r.right, color);
        } else {
            for (int x = r.left; x < r.right; ++x)
                row[x] = BlendOver(row[x], color, 255);
        }
    }
}

void BlendPixels(SBitmap& dst, const CRect& r, const uint32_t* src, int srcStride, int sx, int sy,
                 uint32_t alpha) {
    if (r.IsRectEmpty() || alpha == 0)
        return;
    uint32_t* base = dst.LockPixelBits();
    const int stride = dst.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* out = base + static_cast<size_t>(y) * stride + r.left;
        const uint32_t* in = src + static_cast<size_t>(sy + (y - r.top)) * srcStride + sx;
        for (int i = 0; i < r.Width(); ++i) {
            const uint32_t px = in[i];
            if (alpha == 255 && (px >> 24) == 255)
                out[i] = px;
            else
                out[i] = BlendOver(out[i], px, alpha);
        }
    }
}

namespace {

struct Sample {
    int i0;
    int i1;
    uint32_t w;  // weight of i1, 0..256
};

// Bilinear sample positions of dst cells [from, to) over a source of n cells
// stretched to `len` cells.
std::vector<Sample> Samples(int from, int to, int origin, int len, int n) {
    std::vector<Sample> out;
    out.reserve(static_cast<size_t>(std::max(0, to - from)));
    for (int d = from; d < to; ++d) {
        double f = (d - origin + 0.5) * n / len - 0.5;
        f = std::clamp(f, 0.0, n - 1.0);
        const int i0 = static_cast<int>(f);
        const int i1 = std::min(i0 + 1, n - 1);
        out.push_back(Sample{i0, i1, static_cast<uint32_t>(std::lround((f - i0) * 256))});
    }
    return out;
}

// The source cell under the centre of dst cell d when n cells are stretched to len. The first
// and last cells map to the first and last ones for any len over n/2, so a 1 px edge
// line stays at the edge when an image shrinks.
inline int NearestCell(int d, int len, int n) {
    return std::min(n - 1, static_cast<int>((2 * int64_t{d} + 1) * n / (2 * int64_t{len})));
}

// Premultiplied channels a, r, g, b of a straight pixel.
struct Premul {
    uint32_t a, r, g, b;
};

inline Premul ToPremul(uint32_t px) {
    const uint32_t a = px >> 24;
    return Premul{a, Div255(((px >> 16) & 0xFF) * a), Div255(((px >> 8) & 0xFF) * a),
                  Div255((px & 0xFF) * a)};
}

inline Premul Lerp(const Premul& p, const Premul& q, uint32_t w) {
    const uint32_t iw = 256 - w;
    return Premul{(p.a * iw + q.a * w) >> 8, (p.r * iw + q.r * w) >> 8, (p.g * iw + q.g * w) >> 8,
                  (p.b * iw + q.b * w) >> 8};
}

inline uint32_t FromPremul(const Premul& p) {
    if (p.a == 0)
        return 0;
    auto un = [&](uint32_t c) { return std::min<uint32_t>(255u, (c * 255 + p.a / 2) / p.a); };
    return (p.a << 24) | (un(p.r) << 16) | (un(p.g) << 8) | un(p.b);
}

}  // namespace

void DrawImage(SBitmap& dst, const CRect& clip, const CRect& dstRect, const IBitmap& img,
               const CRect& srcIn, ExpandMode mode, FilterLevel filter, uint32_t alpha) {
    if (alpha == 0 || dstRect.IsRectEmpty())
        return;
    const CRect src = srcIn & CRect(0, 0, img.Width(), img.Height());
    if (src.IsRectEmpty())
        return;
    const CRect r = dstRect & clip & CRect(0, 0, dst.Width(), dst.Height());
    if (r.IsRectEmpty())
        return;
    const uint32_t* pixels = img.GetPixelBits();
    const int stride = img.Width();
    const int sw = src.Width();
    const int sh = src.Height();
    const int dw = dstRect.Width();
    const int dh = dstRect.Height();
    uint32_t* base = dst.LockPixelBits();
    const int dstStride = dst.Width();

    if (mode != kExpandTile && sw == dw && sh == dh) {
        BlendPixels(dst, r, pixels, stride, src.left + (r.left - dstRect.left),
                    src.top + (r.top - dstRect.top), alpha);
        return;
    }
    auto put = [&](uint32_t* out, uint32_t px) {
        *out = (alpha == 255 && (px >> 24) == 255) ? px : BlendOver(*out, px, alpha);
    };
    if (mode == kExpandTile || filter == kFilterNone) {
        std::vector<int> xs(static_cast<size_t>(r.Width()));
        for (int x = r.left; x < r.right; ++x) {
            const int d = x - dstRect.left;
            xs[static_cast<size_t>(x - r.left)] =
                src.left + (mode == kExpandTile ? d % sw : NearestCell(d, dw, sw));
        }
        for (int y = r.top; y < r.bottom; ++y) {
            const int d = y - dstRect.top;
            const int sy = src.top + (mode == kExpandTile ? d % sh : NearestCell(d, dh, sh));
            const uint32_t* in = pixels + static_cast<size_t>(sy) * stride;
            uint32_t* out = base + static_cast<size_t>(y) * dstStride + r.left;
            for (size_t i = 0; i < xs.size(); ++i)
                put(out + i, in[xs[i]]);
        }
        return;
    }
    const std::vector<Sample> xs = Samples(r.left, r.right, dstRect.left, dw, sw);
    const std::vector<Sample> ys = Samples(r.top, r.bottom, dstRect.top, dh, sh);
    for (int y = r.top; y < r.bottom; ++y) {
        const Sample& sy = ys[static_cast<size_t>(y - r.top)];
        const uint32_t* row0 = pixels + static_cast<size_t>(src.top + sy.i0) * stride + src.left;
        const uint32_t* row1 = pixels + static_cast<size_t>(src.top + sy.i1) * stride + src.left;
        uint32_t* out = base + static_cast<size_t>(y) * dstStride + r.left;
        for (size_t i = 0; i < xs.size(); ++i) {
            const Sample& sx = xs[i];
            const Premul top = Lerp(ToPremul(row0[sx.i0]), ToPremul(row0[sx.i1]), sx.w);
            const Premul bottom = Lerp(ToPremul(row1[sx.i0]), ToPremul(row1[sx.i1]), sx.w);
            put(out + i, FromPremul(Lerp(top, bottom, sy.w)));
        }
    }
}

}  // namespace raster
}  // namespace SOUI

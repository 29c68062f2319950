/*
 * Rectangle helpers and pixel loops that fill, blend and scale into an SBitmap whose rows are
 * Width() pixels long, with 0xAARRGGBB pixels. Alpha-run scans split rows into stretches: FillRect
 * gives a run of opaque destination pixels one fast blend, and BlendPixels copies opaque source
 * runs and skips clear ones, so only mixed pixels go through BlendOver. DrawImage picks among a
 * 1:1 blit through BlendPixels, nearest or tiled sampling, and bilinear sampling done on
 * premultiplied channels. FillRect and BlendPixels expect r to lie inside dst already; DrawImage
 * clips its own target first.
 */
#include "sdl/pixel_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace SOUI {
namespace raster {

CRect Intersect(const CRect& a, const CRect& b) {
    return a & b;
}

// An empty side is ignored so it does not stretch the result to the origin: Union((0,0,0,0),
// (10,10,20,20)) is (10,10,20,20), not (0,0,20,20).
CRect Union(const CRect& a, const CRect& b) {
    if (a.IsRectEmpty())
        return b;
    if (b.IsRectEmpty())
        return a;
    return CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

// Counts the leading pixels, 0..n, whose alpha byte equals alpha. The SSE2 loop compares four
// alpha bytes at once; movemask gives one bit per pixel, so the lowest clear bit is the first
// mismatch: same = 0b0011 gives i + 2. The scalar loop takes the last n % 4 pixels.
int AlphaRunFrom(const uint32_t* p, int n, uint32_t alpha) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i want = _mm_set1_epi32(static_cast<int>(alpha << 24));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int same =
            _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, mask), want)));
        if (same != 0xF)
            return i + __builtin_ctz(static_cast<unsigned>(~same));
    }
#endif
    while (i < n && (p[i] >> 24) == alpha)
        ++i;
    return i;
}

namespace {

// Blends one colour (alpha 1..254) over n opaque pixels, as BlendOver does.
void BlendColourOverOpaque(uint32_t* out, int n, uint32_t color) {
    // The colour is premultiplied once, with +128 for rounding, so each pixel only adds d * inv.
    // With sa = 128 and red 255 over red 0: r = 32768, and div255(32768) = 128.
    const uint32_t sa = color >> 24;
    const uint32_t inv = 255 - sa;
    const uint32_t r = ((color >> 16) & 0xFF) * sa + 128;
    const uint32_t g = ((color >> 8) & 0xFF) * sa + 128;
    const uint32_t b = (color & 0xFF) * sa + 128;
    int i = 0;
#if defined(__SSE2__)
    // Two pixels per half: 16-bit lanes b, g, r, a; (x + (x >> 8)) >> 8 stays within 16 bits.
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight = _mm_set1_epi16(static_cast<short>(inv));
    const __m128i add =
        _mm_set_epi16(0, static_cast<short>(r), static_cast<short>(g), static_cast<short>(b), 0,
                      static_cast<short>(r), static_cast<short>(g), static_cast<short>(b));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    auto half = [&](__m128i px) {
        // Each lane holds at most 255 * 255 + 128 = 65153, so it stays within 16 bits. The alpha
        // lane's result is thrown away by the OR with opaque below.
        __m128i x = _mm_add_epi16(_mm_mullo_epi16(px, weight), add);
        x = _mm_add_epi16(x, _mm_srli_epi16(x, 8));
        return _mm_srli_epi16(x, 8);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        const __m128i lo = half(_mm_unpacklo_epi8(v, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(v, zero));
        // The destination was opaque, so the result is forced to alpha 255.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
#endif
    // Rounds x / 255 for the biased sums above, the same as the SSE2 lanes.
    auto div255 = [](uint32_t x) { return (x + (x >> 8)) >> 8; };
    for (; i < n; ++i) {
        const uint32_t d = out[i];
        out[i] = 0xFF000000u | (div255(r + ((d >> 16) & 0xFF) * inv) << 16) |
                 (div255(g + ((d >> 8) & 0xFF) * inv) << 8) | div255(b + (d & 0xFF) * inv);
    }
}

}  // namespace

void FillRect(SBitmap& dst, const CRect& r, uint32_t color, bool blend) {
    if (r.IsRectEmpty())
        return;
    uint32_t* base = dst.LockPixelBits();
    const int stride = dst.Width();
    // A blend of alpha 0 changes nothing; without blend the colour, alpha included, is written as
    // it is.
    const uint32_t alpha = color >> 24;
    if (blend && alpha == 0)
        return;
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = base + static_cast<size_t>(y) * stride;
        if (!blend || alpha == 255) {
            std::fill(row + r.left, row + r.right, color);
            continue;
        }
        for (int x = r.left; x < r.right;) {
            // Opaque destination pixels take the fast path; the one non-opaque pixel that ends a
            // run goes through BlendOver. A run of 0 only does that single blend, so x always
            // advances.
            const int run = AlphaRun(row + x, r.right - x, 255);
            BlendColourOverOpaque(row + x, run, color);
            x += run;
            if (x < r.right) {
                row[x] = BlendOver(row[x], color, 255);
                ++x;
            }
        }
    }
}

void BlendPixels(SBitmap& dst, const CRect& r, const uint32_t* src, int srcStride, int sx, int sy,
                 uint32_t alpha) {
    // alpha is an opacity for the whole source, 0..255.
    if (r.IsRectEmpty() || alpha == 0)
        return;
    uint32_t* base = dst.LockPixelBits();
    const int stride = dst.Width();
    const int width = r.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* out = base + static_cast<size_t>(y) * stride + r.left;
        // Source row sy and column sx match r.top and r.left of the target.
        const uint32_t* in = src + static_cast<size_t>(sy + (y - r.top)) * srcStride + sx;
        if (alpha != 255) {
            for (int i = 0; i < width; ++i)
                out[i] = BlendOver(out[i], in[i], alpha);
            continue;
        }
        // Runs of opaque pixels are copied, runs of clear ones leave the target alone.
        for (int i = 0; i < width;) {
            const int opaque = AlphaRun(in + i, width - i, 255);
            if (opaque > 0) {
                std::memcpy(out + i, in + i, static_cast<size_t>(opaque) * sizeof(uint32_t));
                i += opaque;
                continue;
            }
            const int clear = AlphaRun(in + i, width - i, 0);
            if (clear > 0) {
                i += clear;
                continue;
            }
            // The pixel is neither opaque nor clear, since both runs were 0, so it is blended
            // alone and i still advances.
            out[i] = BlendOver(out[i], in[i], 255);
            ++i;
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
        // Maps the centre of dst cell d back into the source. With n = 2 and len = 4: d = 0 gives
        // -0.25, clamped to 0; d = 1 gives 0.25 (w 64); d = 2 gives 0.75 (w 192); d = 3 gives
        // 1.25, clamped to 1.
        double f = (d - origin + 0.5) * n / len - 0.5;
        f = std::clamp(f, 0.0, n - 1.0);
        const int i0 = static_cast<int>(f);
        // i1 is capped so the last cell never reads past the source row.
        const int i1 = std::min(i0 + 1, n - 1);
        out.push_back(Sample{i0, i1, static_cast<uint32_t>(std::lround((f - i0) * 256))});
    }
    return out;
}

// The source cell under the centre of dst cell d when n cells are stretched to len. The first
// and last cells map to the first and last ones for any len over n/2, so a 1 px edge
// line stays at the edge when an image shrinks.
inline int NearestCell(int d, int len, int n) {
    // The 64-bit product keeps large d * n from overflowing. Example: n = 3 shrunk to len = 2
    // gives 3 / 4 = 0 for d = 0 and 9 / 4 = 2 for d = 1, so both edge cells are kept.
    return std::min(n - 1, static_cast<int>((2 * int64_t{d} + 1) * n / (2 * int64_t{len})));
}

// Premultiplied channels a, r, g, b of a straight pixel.
struct Premul {
    uint32_t a, r, g, b;
};

// Premultiplying makes a transparent neighbour add nothing to the colour, only to the alpha.
inline Premul ToPremul(uint32_t px) {
    const uint32_t a = px >> 24;
    return Premul{a, Div255(((px >> 16) & 0xFF) * a), Div255(((px >> 8) & 0xFF) * a),
                  Div255((px & 0xFF) * a)};
}

inline Premul Lerp(const Premul& p, const Premul& q, uint32_t w) {
    const uint32_t iw = 256 - w;
    // The weights sum to 256, so >> 8 keeps each channel within 0..255.
    return Premul{(p.a * iw + q.a * w) >> 8, (p.r * iw + q.r * w) >> 8, (p.g * iw + q.g * w) >> 8,
                  (p.b * iw + q.b * w) >> 8};
}

inline uint32_t FromPremul(const Premul& p) {
    if (p.a == 0)
        return 0;
    // Rounded un-premultiplication, capped at 255 because interpolation can leave a channel
    // slightly above its alpha.
    auto un = [&](uint32_t c) { return std::min<uint32_t>(255u, (c * 255 + p.a / 2) / p.a); };
    return (p.a << 24) | (un(p.r) << 16) | (un(p.g) << 8) | un(p.b);
}

}  // namespace

void DrawImage(SBitmap& dst, const CRect& clip, const CRect& dstRect, const IBitmap& img,
               const CRect& srcIn, ExpandMode mode, FilterLevel filter, uint32_t alpha) {
    if (alpha == 0 || dstRect.IsRectEmpty())
        return;
    // The source is clipped to the image, and the target to clip and dst. The scale comes from the
    // whole dstRect, so clipping the target does not change it.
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

    // Same size without tiling: a plain offset blit, shifted by how far r starts inside dstRect.
    if (mode != kExpandTile && sw == dw && sh == dh) {
        BlendPixels(dst, r, pixels, stride, src.left + (r.left - dstRect.left),
                    src.top + (r.top - dstRect.top), alpha);
        return;
    }
    // Opaque pixels at full opacity are written directly; all others are blended.
    auto put = [&](uint32_t* out, uint32_t px) {
        *out = (alpha == 255 && (px >> 24) == 255) ? px : BlendOver(*out, px, alpha);
    };
    // Columns are worked out once, since every row uses the same ones. Tiling wraps: for sw = 3, d
    // = 0..5 gives 0, 1, 2, 0, 1, 2.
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
            // The two source rows are interpolated across, then the two results down.
            const Premul top = Lerp(ToPremul(row0[sx.i0]), ToPremul(row0[sx.i1]), sx.w);
            const Premul bottom = Lerp(ToPremul(row1[sx.i0]), ToPremul(row1[sx.i1]), sx.w);
            put(out + i, FromPremul(Lerp(top, bottom, sy.w)));
        }
    }
}

}  // namespace raster
}  // namespace SOUI

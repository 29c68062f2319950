// Pixel operations on straight-alpha ARGB bitmaps (0xAARRGGBB per uint32_t).
#pragma once

#include <cstdint>

#include "kit/render.h"

namespace SOUI {
namespace raster {

// x / 255, rounded, for x in [0, 255 * 255].
inline uint32_t Div255(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Source-over of src (its alpha scaled by `alpha`) onto dst.
inline uint32_t BlendOver(uint32_t dst, uint32_t src, uint32_t alpha) {
    const uint32_t sa = alpha == 255 ? (src >> 24) : Div255((src >> 24) * alpha);
    if (sa == 0)
        return dst;
    if (sa == 255)
        return src | 0xFF000000u;
    const uint32_t da = dst >> 24;
    if (da == 255) {
        const uint32_t inv = 255 - sa;
        const uint32_t r = Div255(((src >> 16) & 0xFF) * sa + ((dst >> 16) & 0xFF) * inv);
        const uint32_t g = Div255(((src >> 8) & 0xFF) * sa + ((dst >> 8) & 0xFF) * inv);
        const uint32_t b = Div255((src & 0xFF) * sa + (dst & 0xFF) * inv);
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    // Both translucent: weights sa and da * (1 - sa), normalised by the result's alpha.
    const uint32_t dw = Div255(da * (255 - sa));
    const uint32_t outA = sa + dw;
    if (outA == 0)
        return 0;
    auto channel = [&](int shift) {
        const uint32_t c = (((src >> shift) & 0xFF) * sa + ((dst >> shift) & 0xFF) * dw) / outA;
        return (c > 255 ? 255u : c) << shift;
    };
    return (outA << 24) | channel(16) | channel(8) | channel(0);
}

// The number of pixels from p on (at most n) whose alpha is `alpha`. AlphaRun looks at the
// first pixel inline (most runs that end at once end there) and leaves the rest to AlphaRunFrom.
int AlphaRunFrom(const uint32_t* p, int n, uint32_t alpha);
inline int AlphaRun(const uint32_t* p, int n, uint32_t alpha) {
    return n > 0 && (p[0] >> 24) == alpha ? AlphaRunFrom(p, n, alpha) : 0;
}

// The colour as seen over an opaque background.
inline uint32_t OverOpaque(uint32_t src, uint32_t background) {
    return BlendOver(background | 0xFF000000u, src, 255);
}

// Fills r (already clipped to the bitmap) with colour: replaced, or blended.
void FillRect(SBitmap& dst, const CRect& r, uint32_t color, bool blend);

// Blends rows of src pixels (stride in pixels) into dst at r (clipped), src's
// pixel (sx, sy) landing on (r.left, r.top).
void BlendPixels(SBitmap& dst, const CRect& r, const uint32_t* src, int srcStride, int sx, int sy,
                 uint32_t alpha);

// Draws the src part of an image into dst stretched (nearest or bilinear) or
// tiled, limited to clip.
void DrawImage(SBitmap& dst, const CRect& clip, const CRect& dstRect, const IBitmap& img,
               const CRect& src, ExpandMode mode, FilterLevel filter, uint32_t alpha);

// The intersection of two rectangles, and the smallest rectangle holding both.
CRect Intersect(const CRect& a, const CRect& b);
CRect Union(const CRect& a, const CRect& b);

}  // namespace raster
}  // namespace SOUI

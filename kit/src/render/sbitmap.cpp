/*
 * Implements SBitmap's pixel storage, filling and resampling, plus a text measure that needs no
 * font engine. The pixels are one calloc'd block of width × height ARGB values, created by
 * MakePixels and released with free by FreePixels. Scale offers nearest-pixel and bilinear
 * resampling. MeasureTextDeterministic gives each character a fixed advance derived from the font
 * size.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "kit/render.h"

namespace SOUI {

void SBitmap::FreePixels::operator()(uint32_t* pixels) const {
    // Matches the calloc in MakePixels.
    std::free(pixels);
}

// Negative sizes become zero.
SBitmap::SBitmap(int w, int h) : m_width(std::max(0, w)), m_height(std::max(0, h)) {}

uint32_t* SBitmap::MakePixels() const {
    // At least one pixel is allocated, so an empty bitmap still has a buffer. calloc zeroes it to
    // transparent black, and reset frees any earlier block.
    m_pixels.reset(static_cast<uint32_t*>(std::calloc(std::max<size_t>(1, PixelCount()), 4)));
    if (!m_pixels)
        throw std::bad_alloc();
    return m_pixels.get();
}

SAutoRefPtr<SBitmap> SBitmap::Create(int w, int h, const uint32_t* pixels) {
    SAutoRefPtr<SBitmap> bmp(new SBitmap(w, h), false);
    // pixels must hold at least w * h values; when it is null, nothing is copied here.
    if (pixels)
        std::copy(pixels, pixels + bmp->PixelCount(), bmp->Pixels());
    return bmp;
}

void SBitmap::Fill(uint32_t argb) {
    uint32_t* pixels = Pixels();
    std::fill(pixels, pixels + PixelCount(), argb);
}

namespace {

// Interpolates each 8-bit channel, alpha included, with rounding: from 0 to 255 at t = 0.5 gives
// lround(127.5) = 128.
uint32_t Lerp(uint32_t a, uint32_t b, double t) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double ca = (a >> shift) & 0xFF;
        const double cb = (b >> shift) & 0xFF;
        const auto c = static_cast<uint32_t>(std::lround(ca + (cb - ca) * t));
        out |= (std::min<uint32_t>(c, 255u)) << shift;
    }
    return out;
}

}  // namespace

SAutoRefPtr<SBitmap> SBitmap::Scale(int w, int h, FilterLevel filter) const {
    SAutoRefPtr<SBitmap> out = Create(w, h);
    // An empty source or target yields a blank bitmap of the requested size, with negative sizes
    // clamped to zero.
    if (w <= 0 || h <= 0 || m_width <= 0 || m_height <= 0)
        return out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (filter == kFilterNone) {
                // The source pixel under the target pixel's centre (edges stay edges).
                const int sx = std::min(m_width - 1, (2 * x + 1) * m_width / (2 * w));
                const int sy = std::min(m_height - 1, (2 * y + 1) * m_height / (2 * h));
                out->SetPixel(x, y, GetPixel(sx, sy));
                continue;
            }
            // A centre-aligned source coordinate, clamped at the edges: width 2 scaled to width 4
            // gives -0.25 clamped to 0, then 0.25, 0.75, and 1.25 clamped to 1.
            const double fx = std::clamp((x + 0.5) * m_width / w - 0.5, 0.0, m_width - 1.0);
            const double fy = std::clamp((y + 0.5) * m_height / h - 0.5, 0.0, m_height - 1.0);
            const int x0 = static_cast<int>(fx);
            const int y0 = static_cast<int>(fy);
            const int x1 = std::min(x0 + 1, m_width - 1);
            const int y1 = std::min(y0 + 1, m_height - 1);
            // Two horizontal blends and then one vertical blend, all on straight alpha.
            const uint32_t top = Lerp(GetPixel(x0, y0), GetPixel(x1, y0), fx - x0);
            const uint32_t bottom = Lerp(GetPixel(x0, y1), GetPixel(x1, y1), fx - x0);
            out->SetPixel(x, y, Lerp(top, bottom, fy - y0));
        }
    }
    return out;
}

namespace {

// Code points in these ranges take a full advance; every other character takes half.
bool IsWide(wchar_t ch) {
    const auto c = static_cast<uint32_t>(ch);
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

CSize MeasureTextDeterministic(const SStringW& text, int fontSize) {
    const int size = std::max(1, fontSize);
    // The half advance rounds up, so size 15 gives 8.
    const int narrow = (size + 1) / 2;
    int lines = 1;
    int width = 0;
    int line = 0;
    const std::wstring& s = text.str();
    for (size_t i = 0; i < s.size(); ++i) {
        const wchar_t ch = s[i];
        // Carriage returns take no width, so \r\n counts as one line break.
        if (ch == L'\r')
            continue;
        if (ch == L'\n') {
            width = std::max(width, line);
            line = 0;
            ++lines;
            continue;
        }
        line += IsWide(ch) ? size : narrow;
    }
    width = std::max(width, line);
    return CSize(width, text.IsEmpty() ? 0 : lines * size);
}

}  // namespace SOUI

/*
 * Rasterizes drawing calls in software into one fixed-size SBitmap of straight-alpha ARGB pixels.
 * Filling and bitmap drawing cut their target to the top of m_clips, which is itself bounded by
 * the bitmap, before writing, so BlendPixel only receives coordinates inside the bitmap. Bitmaps
 * that need resizing are scaled once into a temporary and then blended pixel by pixel. Nine-patch
 * drawing splits into nine DrawBitmapEx calls, and skins draw themselves back onto this target.
 * Text is measured but not drawn.
 */
#include "kit/smem_render_target.h"

#include <algorithm>

#include "kit/sskin.h"

namespace SOUI {

SMemRenderTarget::SMemRenderTarget(CSize size) : m_bmp(SBitmap::Create(size.cx, size.cy)) {}

CRect SMemRenderTarget::CurrentClip() const {
    const CRect all(0, 0, m_bmp->Width(), m_bmp->Height());
    // With no clip pushed, the whole bitmap is the clip; otherwise the pushed rect is cut to the
    // bitmap.
    return m_clips.empty() ? all : (m_clips.back() & all);
}

void SMemRenderTarget::BlendPixel(int x, int y, uint32_t argb, BYTE alpha) {
    // The source alpha is scaled by alpha with rounding: source alpha 128 with alpha 128 gives
    // (16384 + 127) / 255 = 64.
    const uint32_t sa = ((argb >> 24) * alpha + 127) / 255;
    if (sa == 0)
        return;
    const uint32_t dst = m_bmp->GetPixel(x, y);
    // A fully opaque source simply replaces the pixel.
    if (sa == 255) {
        m_bmp->SetPixel(x, y, (argb & 0x00FFFFFF) | 0xFF000000);
        return;
    }
    const uint32_t da = dst >> 24;
    // Source-over on straight alpha: sa 128 over an opaque pixel gives 128 + 255 * 127 / 255 =
    // 255, and each channel becomes (sc * 128 + dc * 127) / 255.
    const uint32_t outA = sa + da * (255 - sa) / 255;
    uint32_t out = outA << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = (argb >> shift) & 0xFF;
        const uint32_t dc = (dst >> shift) & 0xFF;
        const uint32_t c = outA == 0 ? 0 : (sc * sa + dc * da * (255 - sa) / 255) / outA;
        out |= std::min<uint32_t>(c, 255u) << shift;
    }
    m_bmp->SetPixel(x, y, out);
}

void SMemRenderTarget::Clear(Color color) {
    // Clear ignores the clip stack and overwrites every pixel without blending.
    m_bmp->Fill(color);
}

void SMemRenderTarget::FillSolidRect(const CRect& rc, Color color) {
    const CRect r = rc & CurrentClip();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            BlendPixel(x, y, color, 0xFF);
}

void SMemRenderTarget::DrawRectangle(const CRect& rc, Color color) {
    // Four one-pixel bands along the inside of rc, each clipped by FillSolidRect.
    FillSolidRect(CRect(rc.left, rc.top, rc.right, rc.top + 1), color);
    FillSolidRect(CRect(rc.left, rc.bottom - 1, rc.right, rc.bottom), color);
    FillSolidRect(CRect(rc.left, rc.top, rc.left + 1, rc.bottom), color);
    FillSolidRect(CRect(rc.right - 1, rc.top, rc.right, rc.bottom), color);
}

void SMemRenderTarget::DrawBitmapEx(const CRect& dst, IBitmap* bmp, const CRect& srcIn,
                                    ExpandMode mode, FilterLevel filter, BYTE alpha) {
    if (!bmp || dst.IsRectEmpty())
        return;
    // The source is cut to the bitmap first. Rows are then read with a stride equal to the
    // bitmap's width.
    const CRect src = srcIn & CRect(0, 0, bmp->Width(), bmp->Height());
    if (src.IsRectEmpty())
        return;
    // For an undecoded SLazyPngBitmap, this call is where its pixels get decoded.
    const uint32_t* pixels = bmp->GetPixelBits();
    const int stride = bmp->Width();
    // Stretched sources are scaled once; tiles repeat the source as it is.
    SAutoRefPtr<SBitmap> scaled;
    // Tiling, and any mode where source and destination sizes match, read the source directly
    // below. Otherwise the source region is copied out and scaled to the full destination size,
    // even when only part of it lies inside the clip.
    if (mode != kExpandTile && (src.Width() != dst.Width() || src.Height() != dst.Height())) {
        SAutoRefPtr<SBitmap> part = SBitmap::Create(src.Width(), src.Height());
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x)
                part->SetPixel(x, y, pixels[(src.top + y) * stride + src.left + x]);
        scaled = part->Scale(dst.Width(), dst.Height(), filter);
    }
    const CRect r = dst & CurrentClip();
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            uint32_t px;
            if (scaled) {
                px = scaled->GetPixel(x - dst.left, y - dst.top);
            } else {
                // x - dst.left is never negative because r lies inside dst, so the modulo wraps
                // tiles: with a 10-wide source, destination column 23 reads source column 3.
                const int sx = src.left + (x - dst.left) % src.Width();
                const int sy = src.top + (y - dst.top) % src.Height();
                px = pixels[sy * stride + sx];
            }
            BlendPixel(x, y, px, alpha);
        }
    }
}

void SMemRenderTarget::DrawBitmap9Patch(const CRect& dst, IBitmap* bmp, const CRect& src,
                                        const CRect& m, ExpandMode mode, BYTE alpha) {
    if (!bmp)
        return;
    // Null margins mean a plain draw of src into dst.
    if (m.IsRectNull()) {
        DrawBitmapEx(dst, bmp, src, mode, kFilterNone, alpha);
        return;
    }
    // Margins are in source pixels and reused unscaled in the destination. For example, with src
    // 30 wide, margins of 10 and dst 100 wide, source columns 0, 10, 20, 30 map to 0, 10, 90, 100,
    // so the 10-pixel centre fills 80.
    const int sx[4] = {src.left, src.left + m.left, src.right - m.right, src.right};
    const int sy[4] = {src.top, src.top + m.top, src.bottom - m.bottom, src.bottom};
    const int dx[4] = {dst.left, dst.left + m.left, dst.right - m.right, dst.right};
    const int dy[4] = {dst.top, dst.top + m.top, dst.bottom - m.bottom, dst.bottom};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const CRect s(sx[col], sy[row], sx[col + 1], sy[row + 1]);
            const CRect d(dx[col], dy[row], dx[col + 1], dy[row + 1]);
            // Cells that come out empty, for example when dst is narrower than the two margins
            // together, are skipped.
            if (s.IsRectEmpty() || d.IsRectEmpty())
                continue;
            // Corners keep their source size, so drawing them with stretch copies them one to one;
            // only edge and centre cells follow mode.
            const bool middle = row == 1 || col == 1;
            DrawBitmapEx(d, bmp, s, middle ? mode : kExpandStretch, kFilterNone, alpha);
        }
}

void SMemRenderTarget::DrawSkin(ISkinObj* skin, const CRect& rc, int state, BYTE alpha) {
    if (skin)
        skin->Draw(*this, rc, state, alpha);
}

void SMemRenderTarget::DrawText(const SStringW&, const CRect&, UINT) {}

CSize SMemRenderTarget::MeasureText(const SStringW& text) {
    // The width depends only on the font size and the characters.
    return MeasureTextDeterministic(text, GetFont().size);
}

void SMemRenderTarget::PushClipRect(const CRect& rc) {
    // Each pushed clip is intersected with the one below it, so popping restores the previous clip
    // exactly.
    m_clips.push_back(m_clips.empty() ? rc : (m_clips.back() & rc));
}

void SMemRenderTarget::PopClip() {
    // A pop without a matching push is ignored.
    if (!m_clips.empty())
        m_clips.pop_back();
}

std::unique_ptr<IRenderTarget> SMemRenderTarget::CreateCompatibleRenderTarget(CSize size) {
    return std::make_unique<SMemRenderTarget>(size);
}

}  // namespace SOUI

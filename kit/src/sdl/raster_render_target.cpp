/*
 * Paints onto a processor-side ARGB bitmap through the raster pixel operations, with each drawing
 * call limited to the top of a clip stack whose entries only ever shrink. Lazily decoded PNG
 * images that get drawn are remembered and kept referenced, so their owner can later see which
 * images this target still uses. Text goes through a text renderer shared by every target made
 * from one factory or from its compatible targets. The factory owns that renderer and the image
 * decoder, and registers the decoder as the decoder factory.
 */
#include <SDL.h>

#include <algorithm>

#include "kit/sdl/sraster_render_target.h"
#include "kit/sdl/ssdl_image.h"
#include "kit/sskin.h"
#include "render/lazy_bitmap.h"
#include "sdl/pixel_ops.h"
#include "sdl/text_renderer.h"

namespace SOUI {

using raster::STextRenderer;

SRasterRenderTarget::SRasterRenderTarget(CSize size, std::shared_ptr<STextRenderer> text)
    : m_bmp(SBitmap::Create(size.cx, size.cy)), m_text(std::move(text)) {}

void SRasterRenderTarget::Resize(CSize size) {
    // A new bitmap means the old pixels are gone; the clips were intersected with the old bounds
    // and the drawn records belong to the old contents, so both are dropped.
    m_bmp = SBitmap::Create(size.cx, size.cy);
    m_clips.clear();
    m_drawn.clear();
}

std::vector<SAutoRefPtr<IBitmap>> SRasterRenderTarget::DrawnImages() const {
    std::vector<SAutoRefPtr<IBitmap>> images;
    for (const auto& [key, image] : m_drawn)
        images.push_back(image);
    return images;
}

void SRasterRenderTarget::NoteDrawn(IBitmap* bmp) {
    // Only lazily decoded PNG bitmaps are recorded; the count check stops one image from being
    // referenced twice, and the stored reference keeps it alive until the next Resize.
    if (dynamic_cast<SLazyPngBitmap*>(bmp) && !m_drawn.count(bmp))
        m_drawn.emplace(bmp, SAutoRefPtr<IBitmap>(bmp));
}

CRect SRasterRenderTarget::CurrentClip() const {
    const CRect all(0, 0, m_bmp->Width(), m_bmp->Height());
    // With no clip pushed, the whole bitmap is the clip.
    return m_clips.empty() ? all : m_clips.back();
}

void SRasterRenderTarget::PushClipRect(const CRect& rc) {
    // Intersecting with the current clip keeps the clip shrinking: with (0,0,100,100) current,
    // pushing (50,50,200,200) gives (50,50,100,100).
    m_clips.push_back(rc & CurrentClip());
}

void SRasterRenderTarget::PopClip() {
    if (!m_clips.empty())
        m_clips.pop_back();
}

void SRasterRenderTarget::Clear(Color color) {
    // Replaces pixels, alpha included, within the clip only, where the fills below blend instead.
    raster::FillRect(*m_bmp, CurrentClip(), color, false);
}

void SRasterRenderTarget::FillSolidRect(const CRect& rc, Color color) {
    if (ColorAlpha(color) == 0)
        return;
    raster::FillRect(*m_bmp, rc & CurrentClip(), color, true);
}

void SRasterRenderTarget::DrawRectangle(const CRect& rc, Color color) {
    if (rc.IsRectEmpty())
        return;
    // The top and bottom rows span the full width, and the sides leave out those rows, so a
    // translucent colour is never blended twice at a corner.
    FillSolidRect(CRect(rc.left, rc.top, rc.right, rc.top + 1), color);
    // A one-pixel-high rectangle would otherwise get the same row filled twice.
    if (rc.Height() > 1)
        FillSolidRect(CRect(rc.left, rc.bottom - 1, rc.right, rc.bottom), color);
    FillSolidRect(CRect(rc.left, rc.top + 1, rc.left + 1, rc.bottom - 1), color);
    if (rc.Width() > 1)
        FillSolidRect(CRect(rc.right - 1, rc.top + 1, rc.right, rc.bottom - 1), color);
}

void SRasterRenderTarget::DrawBitmapEx(const CRect& dst, IBitmap* bmp, const CRect& src,
                                       ExpandMode mode, FilterLevel filter, BYTE alpha) {
    if (!bmp)
        return;
    NoteDrawn(bmp);
    raster::DrawImage(*m_bmp, CurrentClip(), dst, *bmp, src, mode, filter, alpha);
}

namespace {

// Splits a length into the two fixed edges and the middle; edges wider than
// the length shrink in proportion.
void SplitEdges(int length, int a, int b, int* outA, int* outB) {
    // Negative margins count as zero.
    a = std::max(0, a);
    b = std::max(0, b);
    if (a + b <= length || a + b == 0) {
        *outA = a;
        *outB = b;
        return;
    }
    *outA = static_cast<int>(int64_t{length} * a / (a + b));
    *outB = length - *outA;
}

}  // namespace

void SRasterRenderTarget::DrawBitmap9Patch(const CRect& dst, IBitmap* bmp, const CRect& src,
                                           const CRect& m, ExpandMode mode, BYTE alpha) {
    if (!bmp || dst.IsRectEmpty())
        return;
    NoteDrawn(bmp);
    // With no margins the image is one piece: only tiling is kept, any other mode stretches.
    if (m.IsRectNull()) {
        DrawBitmapEx(dst, bmp, src, mode == kExpandTile ? kExpandTile : kExpandStretch, kFilterNone,
                     alpha);
        return;
    }
    int dl = 0, dr = 0, dt = 0, db = 0;
    SplitEdges(dst.Width(), m.left, m.right, &dl, &dr);
    SplitEdges(dst.Height(), m.top, m.bottom, &dt, &db);
    // Four positions per axis bound three bands: edge, middle, edge, in source and destination
    // alike.
    const int sx[4] = {src.left, src.left + m.left, src.right - m.right, src.right};
    const int sy[4] = {src.top, src.top + m.top, src.bottom - m.bottom, src.bottom};
    const int dx[4] = {dst.left, dst.left + dl, dst.right - dr, dst.right};
    const int dy[4] = {dst.top, dst.top + dt, dst.bottom - db, dst.bottom};
    const CRect clip = CurrentClip();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const CRect s(sx[col], sy[row], sx[col + 1], sy[row + 1]);
            const CRect d(dx[col], dy[row], dx[col + 1], dy[row + 1]);
            // A zero margin, or edges that took the whole length, leave empty cells.
            if (s.IsRectEmpty() || d.IsRectEmpty())
                continue;
            // Corners always stretch; every cell in the middle row or column uses the caller's
            // mode.
            const bool middle = row == 1 || col == 1;
            raster::DrawImage(*m_bmp, clip, d, *bmp, s, middle ? mode : kExpandStretch, kFilterNone,
                              alpha);
        }
}

void SRasterRenderTarget::DrawSkin(ISkinObj* skin, const CRect& rc, int state, BYTE alpha) {
    if (skin)
        skin->Draw(*this, rc, state, alpha);
}

void SRasterRenderTarget::DrawText(const SStringW& text, const CRect& rc, UINT format) {
    const Color color = GetTextColor();
    // Nothing is drawn for empty text, a transparent colour, or a renderer whose font is not open
    // yet.
    if (text.IsEmpty() || ColorAlpha(color) == 0 || !m_text || !m_text->HasFont())
        return;
    const CRect box = rc & CurrentClip();
    if (box.IsRectEmpty())
        return;
    const SFontDesc& font = GetFont();
    const std::vector<std::wstring> lines = m_text->Lines(text, format, rc.Width(), font);
    const int lineHeight = m_text->LineHeight(font);
    const int skip = m_text->LineSkip(font);
    // Three lines with skip 20 and height 16 make 2 * 20 + 16 = 56 pixels.
    const int total = static_cast<int>(lines.size() - 1) * skip + lineHeight;
    int y = rc.top;
    // Text taller than rc starts above rc.top under centring; box crops it.
    if (format & DT_VCENTER)
        y = rc.top + (rc.Height() - total) / 2;
    else if (format & DT_BOTTOM)
        y = rc.bottom - total;
    for (const std::wstring& whole : lines) {
        const std::wstring line =
            (format & DT_END_ELLIPSIS) ? m_text->Ellipsize(whole, rc.Width(), font) : whole;
        if (const SDL_Surface* s = m_text->RenderLine(line, font, color)) {
            int x = rc.left;
            if (format & DT_CENTER)
                x = rc.left + (rc.Width() - s->w) / 2;
            else if (format & DT_RIGHT)
                x = rc.right - s->w;
            // The line is cut to the clipped text box; r.left - x and r.top - y skip the cropped
            // surface pixels, and the pitch is turned from bytes into pixels.
            const CRect r = CRect(x, y, x + s->w, y + s->h) & box;
            raster::BlendPixels(*m_bmp, r, static_cast<const uint32_t*>(s->pixels), s->pitch / 4,
                                r.left - x, r.top - y, 255);
        }
        // The line still takes its place when nothing was rendered for it.
        y += skip;
    }
}

CSize SRasterRenderTarget::MeasureText(const SStringW& text) {
    const SFontDesc& font = GetFont();
    // Without an open font the size comes from a measure that depends only on the text and the
    // font size.
    if (!m_text || !m_text->HasFont())
        return MeasureTextDeterministic(text, font.size);
    if (text.IsEmpty())
        return CSize();
    // Measured with no format flags and width 0, as the renderer splits the text.
    const std::vector<std::wstring> lines = m_text->Lines(text, 0, 0, font);
    int width = 0;
    for (const std::wstring& line : lines)
        width = std::max(width, m_text->LineWidth(line, font));
    return CSize(width, static_cast<int>(lines.size() - 1) * m_text->LineSkip(font) +
                            m_text->LineHeight(font));
}

std::unique_ptr<IRenderTarget> SRasterRenderTarget::CreateCompatibleRenderTarget(CSize size) {
    // The new target shares this one's text renderer.
    return std::make_unique<SRasterRenderTarget>(size, m_text);
}

// --- factory ---

SRasterRenderFactory::SRasterRenderFactory(const std::string& fontFile)
    : m_text(std::make_shared<STextRenderer>(fontFile.empty() ? DefaultFontFile() : fontFile)),
      m_decoder(std::make_unique<SSdlImgDecoder>()) {
    // The factory owns the decoder it registers here.
    SetImgDecoderFactory(m_decoder.get());
}

SRasterRenderFactory::~SRasterRenderFactory() = default;

#ifndef _WIN32
// On Windows: default_font_win32.cpp.
const char* SRasterRenderFactory::DefaultFontFile() {
    return "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
}
#endif

std::unique_ptr<IRenderTarget> SRasterRenderFactory::CreateRenderTarget(CSize size) {
    return CreateRasterTarget(size);
}

std::unique_ptr<SRasterRenderTarget> SRasterRenderFactory::CreateRasterTarget(CSize size) {
    return std::make_unique<SRasterRenderTarget>(size, m_text);
}

void SRasterRenderFactory::OpenFontInBackground(std::vector<SFontDesc> sizes) {
    m_text->OpenInBackground(std::move(sizes));
}

bool SRasterRenderFactory::HasFont() const {
    return m_text->HasFont();
}

bool SRasterRenderFactory::HasGlyph(uint32_t ch) const {
    return m_text->HasGlyph(SFontDesc(), ch);
}

bool SRasterRenderFactory::CanDraw(uint32_t ch) const {
    return m_text->CanDraw(SFontDesc(), ch);
}

}  // namespace SOUI

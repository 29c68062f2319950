// The raster render target: real pixels in an ARGB bitmap (straight alpha),
// with source-over blending, nearest and bilinear scaling, tiles, nine-patches
// and TrueType text (SDL_ttf). Every face maps to one font file; by default
// WenQuanYi Micro Hei, which stands in for "微软雅黑".
//
// Text is clipped to its rectangle (as DrawText without DT_NOCLIP); Clear
// replaces the pixels inside the clip. No SDL video is needed: a raster target
// works without a display.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/render.h"
#include "kit/simg_decoder.h"

namespace SOUI {

namespace raster {
class STextRenderer;
}

class SRasterRenderTarget : public IRenderTarget {
public:
    SRasterRenderTarget(CSize size, std::shared_ptr<raster::STextRenderer> text);

    CSize GetSize() const override { return m_bmp->Size(); }
    void Clear(Color color) override;
    void FillSolidRect(const CRect& rc, Color color) override;
    void DrawRectangle(const CRect& rc, Color color) override;
    void DrawBitmapEx(const CRect& dst, IBitmap* bmp, const CRect& src, ExpandMode mode,
                      FilterLevel filter, BYTE alpha) override;
    void DrawBitmap9Patch(const CRect& dst, IBitmap* bmp, const CRect& src, const CRect& margins,
                          ExpandMode mode, BYTE alpha) override;
    void DrawSkin(ISkinObj* skin, const CRect& rc, int state, BYTE alpha) override;
    void DrawText(const SStringW& text, const CRect& rc, UINT format) override;
    CSize MeasureText(const SStringW& text) override;
    void PushClipRect(const CRect& rc) override;
    void PopClip() override;
    std::unique_ptr<IRenderTarget> CreateCompatibleRenderTarget(CSize size) override;
    SAutoRefPtr<IBitmap> GetBitmap() override { return SAutoRefPtr<IBitmap>(m_bmp.get()); }

    SBitmap& Pixels() { return *m_bmp; }
    // Makes the target w x h (its pixels are cleared; the memory of the old ones is freed, and
    // the new ones take memory once painted).
    void Resize(CSize size);
    // The images decoded on first use (loaded from PNG resources) that were drawn here since the
    // target was made or resized.
    bool HasDrawn(IBitmap* bmp) const { return m_drawn.count(bmp) != 0; }
    std::vector<SAutoRefPtr<IBitmap>> DrawnImages() const;
    // The clip in force (the whole target when none).
    CRect CurrentClip() const;

private:
    void NoteDrawn(IBitmap* bmp);

    SAutoRefPtr<SBitmap> m_bmp;
    std::shared_ptr<raster::STextRenderer> m_text;
    std::vector<CRect> m_clips;
    std::map<IBitmap*, SAutoRefPtr<IBitmap>> m_drawn;
};

// Creates raster targets sharing one font cache; it decodes images with
// SDL_image (PNG, GIF first frame ...) unless another decoder is set.
class SRasterRenderFactory : public IRenderFactory {
public:
    // fontFile "" takes DefaultFontFile().
    explicit SRasterRenderFactory(const std::string& fontFile = std::string());
    ~SRasterRenderFactory() override;

    std::unique_ptr<IRenderTarget> CreateRenderTarget(CSize size) override;
    std::unique_ptr<SRasterRenderTarget> CreateRasterTarget(CSize size);
    // False when the font file could not be opened: text is then measured as
    // the headless kit does and not drawn.
    bool HasFont() const;
    // Whether the font draws the character (not a replacement box).
    bool HasGlyph(uint32_t ch) const;
    // Whether the character draws as a glyph, the font's or an installed fallback font's.
    bool CanDraw(uint32_t ch) const;
    static const char* DefaultFontFile();
    // Opens the font, and these sizes and styles of it, on a thread of its own beside the
    // caller's other work; the first use of text waits for it. Before any other use only.
    void OpenFontInBackground(std::vector<SFontDesc> sizes);

private:
    std::shared_ptr<raster::STextRenderer> m_text;
    std::unique_ptr<IImgDecoderFactory> m_decoder;
};

}  // namespace SOUI

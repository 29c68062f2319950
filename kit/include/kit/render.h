// Rendering interfaces: colours, fonts, bitmaps and the render target.
//
// Colours are 32-bit ARGB (0xAARRGGBB); a colour with alpha 0 draws nothing.
// Bitmap pixels are ARGB with straight (not premultiplied) alpha, rows top down.
//
// Windows paint through IRenderTarget. Skins are drawn with DrawSkin, so a target
// may either record the skin and state (the recording target of tests) or let
// the skin draw its bitmaps into it (ISkinObj::Draw, pixel targets).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/rect.h"
#include "kit/sref.h"
#include "kit/sstring.h"

namespace SOUI {

using Color = uint32_t;

constexpr Color MakeArgb(BYTE a, BYTE r, BYTE g, BYTE b) {
    return (static_cast<Color>(a) << 24) | (static_cast<Color>(r) << 16) |
           (static_cast<Color>(g) << 8) | b;
}
constexpr BYTE ColorAlpha(Color c) {
    return static_cast<BYTE>(c >> 24);
}

struct SFontDesc {
    SStringW face;
    int size = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;

    bool operator==(const SFontDesc& o) const {
        return face == o.face && size == o.size && bold == o.bold && italic == o.italic &&
               underline == o.underline && strike == o.strike;
    }
    bool operator!=(const SFontDesc& o) const { return !(*this == o); }
};

// The deterministic text metrics every target of the kit uses unless it has real
// fonts: a CJK or full-width character is one font size wide, any other half of
// it (rounded up); a line is one font size high; CR LF or LF break lines.
CSize MeasureTextDeterministic(const SStringW& text, int fontSize);

enum FilterLevel : int {
    kFilterNone = 0,  // nearest neighbour
    kFilterLow = 1,
    kFilterMedium = 2,
    kFilterHigh = 3,
};

enum ExpandMode : int {
    kExpandNull = 0,
    kExpandStretch = 1,
    kExpandTile = 2,
};

class IBitmap : public IObjRef {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    CSize Size() const { return CSize(Width(), Height()); }
    // Width * Height pixels; may be written by the owner of a reference.
    virtual uint32_t* LockPixelBits() = 0;
    virtual const uint32_t* GetPixelBits() const = 0;
    // The resource key the bitmap was loaded from ("PNG:close_normal"), or "".
    virtual SStringW GetSourceKey() const = 0;
};

// A bitmap in memory.
class SBitmap : public TObjRefImpl<IBitmap> {
public:
    // A new bitmap of w x h pixels, transparent, or copied from pixels.
    static SAutoRefPtr<SBitmap> Create(int w, int h, const uint32_t* pixels = nullptr);

    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    uint32_t* LockPixelBits() override { return Pixels(); }
    const uint32_t* GetPixelBits() const override { return Pixels(); }
    SStringW GetSourceKey() const override { return m_key; }
    void SetSourceKey(const SStringW& key) { m_key = key; }

    uint32_t GetPixel(int x, int y) const { return Pixels()[static_cast<size_t>(y) * m_width + x]; }
    void SetPixel(int x, int y, uint32_t argb) {
        Pixels()[static_cast<size_t>(y) * m_width + x] = argb;
    }
    void Fill(uint32_t argb);
    // A scaled copy (nearest neighbour for kFilterNone, bilinear otherwise).
    SAutoRefPtr<SBitmap> Scale(int w, int h, FilterLevel filter) const;

private:
    SBitmap(int w, int h);
    size_t PixelCount() const { return static_cast<size_t>(m_width) * m_height; }
    struct FreePixels {
        void operator()(uint32_t* pixels) const;
    };
    // The pixels, made transparent on first use: a bitmap never drawn from or on (a GIF's
    // blank frames the kit keeps for their timing) takes no memory.
    uint32_t* Pixels() const { return m_pixels ? m_pixels.get() : MakePixels(); }
    uint32_t* MakePixels() const;
    int m_width = 0;
    int m_height = 0;
    // From calloc: the pages of a large bitmap stay untouched until it is drawn on or decoded
    // into, instead of being cleared first and then written again.
    mutable std::unique_ptr<uint32_t[], FreePixels> m_pixels;
    SStringW m_key;
};

class ISkinObj;
class IRenderTarget;
class IImgDecoderFactory;

// Creates render targets; the headless factory records, a raster one draws.
class IRenderFactory {
public:
    virtual ~IRenderFactory() = default;
    virtual std::unique_ptr<IRenderTarget> CreateRenderTarget(CSize size) = 0;
    // The image decoder to use (not owned; null: the kit's built-in one).
    void SetImgDecoderFactory(IImgDecoderFactory* decoder) { m_decoder = decoder; }
    IImgDecoderFactory* GetImgDecoderFactory() const { return m_decoder; }

private:
    IImgDecoderFactory* m_decoder = nullptr;
};

class IRenderTarget {
public:
    virtual ~IRenderTarget() = default;

    virtual CSize GetSize() const = 0;
    virtual void Clear(Color color) = 0;
    virtual void FillSolidRect(const CRect& rc, Color color) = 0;
    // A one-pixel frame inside rc.
    virtual void DrawRectangle(const CRect& rc, Color color) = 0;
    virtual void DrawBitmapEx(const CRect& dst, IBitmap* bmp, const CRect& src, ExpandMode mode,
                              FilterLevel filter, BYTE alpha) = 0;
    // Nine-patch: the margins (left, top, right, bottom) of src keep their size.
    virtual void DrawBitmap9Patch(const CRect& dst, IBitmap* bmp, const CRect& src,
                                  const CRect& margins, ExpandMode mode, BYTE alpha) = 0;
    // The skin's state drawn over rc.
    virtual void DrawSkin(ISkinObj* skin, const CRect& rc, int state, BYTE alpha) = 0;
    // Text with the selected font and text colour; format holds DT_* flags.
    virtual void DrawText(const SStringW& text, const CRect& rc, UINT format) = 0;
    virtual CSize MeasureText(const SStringW& text) = 0;

    virtual void PushClipRect(const CRect& rc) = 0;
    virtual void PopClip() = 0;

    // An offscreen target of the given size and the bitmap of its pixels.
    virtual std::unique_ptr<IRenderTarget> CreateCompatibleRenderTarget(CSize size) = 0;
    // The pixels drawn so far, for targets that have them; null otherwise.
    virtual SAutoRefPtr<IBitmap> GetBitmap() = 0;

    // Names the window whose painting follows (recording targets note it).
    virtual void SetPainter(const SStringW& name) { (void)name; }

    // Text state: font and colour, with a save stack.
    void SelectFont(const SFontDesc& font) { m_font = font; }
    const SFontDesc& GetFont() const { return m_font; }
    void SetTextColor(Color color) { m_textColor = color; }
    Color GetTextColor() const { return m_textColor; }
    void PushState() { m_states.push_back({m_font, m_textColor}); }
    void PopState() {
        if (m_states.empty())
            return;
        m_font = m_states.back().font;
        m_textColor = m_states.back().color;
        m_states.pop_back();
    }

private:
    struct TextState {
        SFontDesc font;
        Color color;
    };
    SFontDesc m_font;
    Color m_textColor = 0xFF000000;
    std::vector<TextState> m_states;
};

}  // namespace SOUI

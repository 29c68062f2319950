// The recording render target of tests: it keeps every drawing operation with
// the window that painted it, and measures text deterministically
// (MeasureTextDeterministic). Offscreen targets it creates draw real pixels
// (SMemRenderTarget).
#pragma once

#include <vector>

#include "kit/render.h"

namespace SOUI {

struct SRenderOp {
    enum Kind { kClear, kFill, kRectangle, kBitmap, kBitmap9Patch, kSkin, kText };
    Kind kind = kFill;
    SStringW painter;  // name of the painting window ("" when unnamed)
    CRect rect;
    CRect clip;       // the clip in force (empty: none)
    Color color = 0;  // fill colour, or the text colour
    SStringW skin;    // skin name
    SStringW skinClass;
    int state = 0;
    BYTE alpha = 0xFF;
    SStringW text;
    SFontDesc font;
    UINT format = 0;
    SAutoRefPtr<IBitmap> bitmap;
    SStringW bitmapKey;
    CRect src;
    int expand = 0;
    int filter = 0;
};

class SRecordingRenderTarget : public IRenderTarget {
public:
    explicit SRecordingRenderTarget(CSize size) : m_size(size) {}

    CSize GetSize() const override { return m_size; }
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
    SAutoRefPtr<IBitmap> GetBitmap() override { return SAutoRefPtr<IBitmap>(); }
    void SetPainter(const SStringW& name) override { m_painter = name; }

    const std::vector<SRenderOp>& Ops() const { return m_ops; }
    // The operations of one window, in order.
    std::vector<SRenderOp> OpsOf(const SStringW& painter) const;
    // The first text operation showing `text`, or null.
    const SRenderOp* FindText(const SStringW& text) const;
    // The last skin operation of a window, or null.
    const SRenderOp* LastSkinOf(const SStringW& painter) const;
    void Reset() { m_ops.clear(); }

private:
    SRenderOp& Add(SRenderOp::Kind kind, const CRect& rc);

    CSize m_size;
    SStringW m_painter;
    std::vector<CRect> m_clips;
    std::vector<SRenderOp> m_ops;
};

// Creates recording targets (the headless default).
class SRecordingRenderFactory : public IRenderFactory {
public:
    std::unique_ptr<IRenderTarget> CreateRenderTarget(CSize size) override;
};

}  // namespace SOUI

// A render target over a bitmap in memory: fills and bitmaps are blended into
// its pixels (source-over, straight alpha), skins draw themselves into it.
// Text is measured deterministically and not drawn (there are no fonts here).
#pragma once

#include <vector>

#include "kit/render.h"

namespace SOUI {

class SMemRenderTarget : public IRenderTarget {
public:
    explicit SMemRenderTarget(CSize size);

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

private:
    void BlendPixel(int x, int y, uint32_t argb, BYTE alpha);
    CRect CurrentClip() const;

    SAutoRefPtr<SBitmap> m_bmp;
    std::vector<CRect> m_clips;
};

}  // namespace SOUI

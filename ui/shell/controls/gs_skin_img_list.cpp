/*
 * Draws frames either from one strip image, split by state count or by size-x and size-y, or from
 * a list of separate images given by "imglist" or "imgpath"; the list wins when it is not empty.
 * FrameSource picks the source rectangle and Draw chooses the bitmap, applies the tile offset, or
 * goes through DrawMasked when a mask is set, which rebuilds a masked copy of the frame on each
 * draw.
 */
#include "ui/shell/controls/gs_skin_img_list.h"

#include <cstdio>
#include <string>

#include "kit/sapplication.h"
#include "kit/sattr.h"

using namespace SOUI;

namespace {

// Returns null when no application exists yet.
SAutoRefPtr<IBitmap> LoadKeyImage(const SStringW& key) {
    SApplication* app = SApplication::getSingletonPtr();
    return app ? app->LoadImage(key) : SAutoRefPtr<IBitmap>();
}

}  // namespace

// An image that fails to load is skipped and reported with false.
bool GSSkinImgList::AppendImage(const SStringW& key) {
    SAutoRefPtr<IBitmap> img = LoadKeyImage(key);
    if (!img)
        return false;
    m_images.push_back(img);
    return true;
}

HRESULT GSSkinImgList::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    // size-x and size-y set a fixed frame size that replaces dividing the strip by its state
    // count.
    if (name.CompareNoCase(L"size-x") == 0 || name.CompareNoCase(L"size-y") == 0) {
        int v = 0;
        if (!ParseIntAttr(value, &v))
            return E_INVALIDARG;
        (name.CompareNoCase(L"size-x") == 0 ? m_nSizeX : m_nSizeY) = v;
        return S_OK;
    }
    if (name.CompareNoCase(L"mask") == 0) {
        // A mask that fails to load returns E_FAIL and keeps the previous mask; a new mask drops
        // the cached masked frame.
        SAutoRefPtr<IBitmap> mask = LoadKeyImage(value);
        if (!mask)
            return E_FAIL;
        m_pMask = mask;
        m_pMaskedFrame = SAutoRefPtr<IBitmap>();
        return S_OK;
    }
    if (name.CompareNoCase(L"imglist") == 0) {
        m_images.clear();
        SStringW rest = value;
        // Splits on ';': "a;b;;c" gives a, b and c, since empty keys are skipped; keys that fail
        // to load are skipped too.
        while (!rest.IsEmpty()) {
            const int sep = rest.Find(L';');
            const SStringW key = sep < 0 ? rest : rest.Left(sep);
            rest = sep < 0 ? SStringW() : rest.Mid(sep + 1);
            if (!key.IsEmpty())
                AppendImage(key);
        }
        // The state count changes only when at least one image loaded.
        if (!m_images.empty())
            m_nStates = GetImageCount();
        return S_OK;
    }
    if (name.CompareNoCase(L"imgpath") == 0) {
        m_images.clear();
        // Loads 0.png, 1.png and so on from the folder, stopping at the first missing file or at
        // kMaxFolderImages.
        for (int i = 0; i < kMaxFolderImages; ++i) {
            SStringW key;
            key.Format(L"file:%s\\%d.png", value, i);
            if (!AppendImage(key))
                break;
        }
        if (!m_images.empty())
            m_nStates = GetImageCount();
        return S_OK;
    }
    if (name.CompareNoCase(L"offset") == 0) {
        float x = 0, y = 0;
        // Takes two fractions: "0.5,0.25" shifts the source by half the image's width and a
        // quarter of its height.
        if (std::swscanf(value.c_str(), L"%f,%f", &x, &y) != 2)
            return E_INVALIDARG;
        m_fOffsetX = x;
        m_fOffsetY = y;
        return S_OK;
    }
    return SSkinImgFrame::SetAttributeW(name, value, bLoading);
}

CSize GSSkinImgList::GetSkinSize() const {
    // A list uses the first image's size; a horizontal strip 300 wide with 3 states and no size-x
    // gives frames 100 wide.
    if (!m_images.empty())
        return m_images.front()->Size();
    if (!m_pImg)
        return CSize();
    CSize sz = m_pImg->Size();
    const int states = std::max(1, m_nStates);
    if (m_bVertical)
        sz.cy = m_nSizeY ? m_nSizeY : sz.cy / states;
    else
        sz.cx = m_nSizeX ? m_nSizeX : sz.cx / states;
    return sz;
}

CRect GSSkinImgList::FrameSource(int frame) const {
    const CSize sz = GetSkinSize();
    CRect src(0, 0, sz.cx, sz.cy);
    // Only a strip moves its source: with width 300, size-x 0 and 3 states the step is 100, so
    // frame 2 starts at x 200.
    if (m_images.empty() && m_pImg) {
        const int states = std::max(1, m_nStates);
        if (m_bVertical)
            src.OffsetRect(0, frame * ((m_pImg->Height() - m_nSizeY) / states));
        else
            src.OffsetRect(frame * ((m_pImg->Width() - m_nSizeX) / states), 0);
    }
    return src;
}

void GSSkinImgList::Draw(IRenderTarget& rt, const CRect& rc, int state, BYTE alpha) {
    if (!m_pImg && m_images.empty())
        return;
    CRect src = FrameSource(state);
    IBitmap* img = m_pImg.get();
    // A state out of range falls back to the first image.
    if (!m_images.empty())
        img = state >= 0 && state < GetImageCount() ? m_images[static_cast<size_t>(state)].get()
                                                    : m_images.front().get();
    const ExpandMode mode = m_bTile ? kExpandTile : kExpandStretch;
    // With a mask, the tile offset is not applied.
    if (m_pMask) {
        DrawMasked(rt, rc, img, src, alpha);
        return;
    }
    // The offset applies only when tiling an image larger than the target: an image 200 wide with
    // offset 0.5 moves src.left by 100.
    if (m_bTile && (img->Height() > rc.Height() || img->Width() > rc.Width()) &&
        (m_fOffsetX != 0 || m_fOffsetY != 0)) {
        src.left += static_cast<LONG>(static_cast<float>(img->Width()) * m_fOffsetX);
        src.top += static_cast<LONG>(static_cast<float>(img->Height()) * m_fOffsetY);
    }
    rt.DrawBitmap9Patch(rc, img, src, m_rcMargin, mode, alpha);
}

// The frame drawn at full opacity into a bitmap of its own, with every pixel
// cleared where the mask is fully transparent.
void GSSkinImgList::DrawMasked(IRenderTarget& rt, const CRect& rc, IBitmap* img, const CRect& src,
                               BYTE alpha) {
    const CSize sz = GetSkinSize();
    std::unique_ptr<IRenderTarget> frameRt = rt.CreateCompatibleRenderTarget(sz);
    if (!frameRt)
        return;
    // Cleared to transparent, then drawn at full opacity; the caller's alpha is applied only at
    // the final draw.
    frameRt->Clear(0);
    frameRt->DrawBitmapEx(CRect(0, 0, sz.cx, sz.cy), img, src, kExpandStretch, kFilterNone, 0xFF);
    SAutoRefPtr<IBitmap> drawn = frameRt->GetBitmap();
    if (!drawn)
        return;
    // A copy of the drawn pixels, so the mask can clear pixels without touching the render
    // target's bitmap.
    SAutoRefPtr<SBitmap> masked =
        SBitmap::Create(drawn->Width(), drawn->Height(), drawn->GetPixelBits());
    // Only the overlap of the frame and the mask is checked; pixels beyond the mask stay as drawn.
    const int w = std::min(masked->Width(), m_pMask->Width());
    const int h = std::min(masked->Height(), m_pMask->Height());
    const uint32_t* mask = m_pMask->GetPixelBits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((mask[static_cast<size_t>(y) * m_pMask->Width() + x] >> 24) == 0)
                masked->SetPixel(x, y, 0);
    // The result is kept in m_pMaskedFrame until the next draw replaces it.
    m_pMaskedFrame = SAutoRefPtr<IBitmap>(masked.get());
    rt.DrawBitmap9Patch(rc, m_pMaskedFrame.get(), CRect(0, 0, sz.cx, sz.cy), m_rcMargin,
                        m_bTile ? kExpandTile : kExpandStretch, alpha);
}

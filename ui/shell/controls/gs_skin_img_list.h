// GSSkinImgList (skin tag "gsimglist"): an image-frame skin whose frames come
// from a list of images ("imglist" "PNG:a;PNG:b"), a numbered image folder
// ("imgpath": 0.png, 1.png ...) or one strip image ("src", cut by "states" or
// by "size-x" / "size-y"), optionally cut out by a "mask" image. "offset"
// "x,y" shifts a tiled source by fractions of the image size.
#pragma once

#include <vector>

#include "kit/sskin.h"

class GSSkinImgList : public SOUI::SSkinImgFrame {
    SOUI_CLASS_NAME(GSSkinImgList, SOUI::SSkinImgFrame, L"gsimglist")
public:
    void Draw(SOUI::IRenderTarget& rt, const SOUI::CRect& rc, int state, BYTE alpha) override;
    SOUI::CSize GetSkinSize() const override;
    HRESULT SetAttributeW(const SOUI::SStringW& name, const SOUI::SStringW& value,
                          BOOL bLoading) override;

    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    // The source rectangle of a frame in its image.
    SOUI::CRect FrameSource(int frame) const;

private:
    // Appends the image of a key; false when it loads nothing.
    bool AppendImage(const SOUI::SStringW& key);
    void DrawMasked(SOUI::IRenderTarget& rt, const SOUI::CRect& rc, SOUI::IBitmap* img,
                    const SOUI::CRect& src, BYTE alpha);

    static constexpr int kMaxFolderImages = 200;

    int m_nSizeX = 0;
    int m_nSizeY = 0;
    SOUI::SAutoRefPtr<SOUI::IBitmap> m_pMask;
    SOUI::SAutoRefPtr<SOUI::IBitmap> m_pMaskedFrame;
    std::vector<SOUI::SAutoRefPtr<SOUI::IBitmap>> m_images;
    float m_fOffsetX = 0;
    float m_fOffsetY = 0;
};

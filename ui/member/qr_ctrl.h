// SQrCtrl: an image control ("qrctrl") that shows its window text as a QR code. Every text
// change and every change of its size encodes again; an empty text, or one too long for a
// symbol, keeps the picture it had. Without a skin the code is black modules on white with a
// 4-module quiet zone, painted without smoothing so it stays crisp at any size; with a skin
// the dark modules show the skin and the rest of "qrrect" becomes transparent.
#pragma once

#include "kit/rect.h"
#include "kit/sstatics.h"

class SQrCtrl : public SOUI::SImageWnd {
    SOUI_CLASS_NAME(SQrCtrl, SOUI::SImageWnd, L"qrctrl")
public:
    SQrCtrl() = default;

    HRESULT SetAttributeW(const SOUI::SStringW& name, const SOUI::SStringW& value,
                          BOOL bLoading) override;
    void SetWindowText(LPCWSTR text) override;
    BOOL OnRelayout(const SOUI::CRect& rc) override;

    void UpdateQrImage(const SOUI::SStringW& text);
    const SOUI::CRect& GetQrRect() const { return m_rcQr; }

    // The skin over the whole target, then every transparent pixel of the code (scaled to
    // qrrect when that is not empty) clears the target's pixel under it.
    void ComposeImage(SOUI::ISkinObj* skin, SOUI::SBitmap& target, const SOUI::SBitmap& code) const;

private:
    SOUI::CRect m_rcQr;
};

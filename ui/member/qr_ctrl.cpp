/*
 * Turns the window text into a QR picture for the image control, converting it to UTF-8 and
 * encoding it afresh on each call to UpdateQrImage. SetWindowText calls UpdateQrImage on every
 * text change, and OnRelayout calls it when the size changes. SetAttributeW only stores the skin
 * and qrrect that UpdateQrImage reads. With no skin it draws a plain bitmap. With a skin,
 * ComposeImage paints the skin over the client size and then stamps the code at qrrect.
 */
#include "ui/member/qr_ctrl.h"

#include <cstdio>
#include <memory>

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/smem_render_target.h"
#include "platform/text.h"
#include "ui/member/qr/qr_encoder.h"

using namespace SOUI;

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kBlack = 0xFF000000;
constexpr int kQuietZone = 4;

}  // namespace

HRESULT SQrCtrl::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    HRESULT hr = S_OK;
    int n = 0;
    // Result codes: 1 for "qrrect" and "iconIndex", 0 for "skin" and "tile".
    if (name.CompareNoCase(L"qrrect") == 0) {
        int l = 0, t = 0, r = 0, b = 0;
        const std::string text = plat::WideToUtf8(value.str());
        // A value that does not give four numbers, such as "0,0,100", leaves m_rcQr as it was.
        if (std::sscanf(text.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b) == 4)
            m_rcQr = CRect(l, t, r, b);
        hr = S_FALSE;
    } else if (name.CompareNoCase(L"skin") == 0) {
        SApplication* app = SApplication::getSingletonPtr();
        // An empty value, or no application, clears the skin, and UpdateQrImage then takes the
        // plain black-on-white path.
        m_pSkin = app && !value.IsEmpty() ? app->GetSkin(value) : nullptr;
        hr = S_OK;
    } else if (name.CompareNoCase(L"iconIndex") == 0) {
        if (ParseIntAttr(value, &n))
            m_iIcon = n;
        hr = S_FALSE;
    } else if (name.CompareNoCase(L"tile") == 0) {
        if (ParseIntAttr(value, &n))
            m_bTile = n;
        hr = S_OK;
    } else {
        return SWindow::SetAttributeW(name, value, bLoading);
    }
    return OnAttribute(name, value, bLoading, hr);
}

void SQrCtrl::SetWindowText(LPCWSTR text) {
    SImageWnd::SetWindowText(text);
    UpdateQrImage(GetWindowText());
}

BOOL SQrCtrl::OnRelayout(const CRect& rc) {
    // The size is read before the base relayout, so a move that keeps the size does not encode
    // again.
    const CRect old = GetWindowRect();
    if (!SImageWnd::OnRelayout(rc))
        return FALSE;
    const CRect now = GetWindowRect();
    if (now.Width() != old.Width() || now.Height() != old.Height())
        UpdateQrImage(GetWindowText());
    return TRUE;
}

void SQrCtrl::UpdateQrImage(const SStringW& text) {
    const std::string bytes = plat::WideToUtf8(text.str());
    // The encoder holds the whole symbol in fixed arrays: too big for every stack.
    auto encoder = std::make_unique<CQrEncoder>();
    // An empty text, or one the encoder rejects, returns before SetImage, so the previous picture
    // stays.
    if (bytes.empty() || !encoder->Encode(bytes.data(), static_cast<int>(bytes.size())))
        return;
    const int n = encoder->m_nModules;
    // Row r, column c shows the module at x = r, y = c.
    if (!m_pSkin) {
        // For example, with n = 21 the bitmap is 29 by 29, and the module in row r, column c lands
        // on pixel (4 + c, 4 + r).
        SAutoRefPtr<SBitmap> bmp = SBitmap::Create(n + 2 * kQuietZone, n + 2 * kQuietZone);
        bmp->Fill(kWhite);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                if (encoder->m_matrix[r][c])
                    bmp->SetPixel(kQuietZone + c, kQuietZone + r, kBlack);
        SetImage(bmp.get(), kFilterNone);
        return;
    }
    const CRect client = GetClientRect();
    // A client with zero size, as before the first layout, draws nothing here. OnRelayout encodes
    // again once a size arrives.
    if (client.Width() <= 0 || client.Height() <= 0)
        return;
    // A one-pixel border surrounds the modules. Only dark modules are written, as opaque white.
    // Pixels whose alpha stays zero are the ones ComposeImage clears in the target.
    SAutoRefPtr<SBitmap> code = SBitmap::Create(n + 2, n + 2);
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (encoder->m_matrix[r][c])
                code->SetPixel(1 + c, 1 + r, kWhite);
    SAutoRefPtr<SBitmap> target = SBitmap::Create(client.Width(), client.Height());
    ComposeImage(m_pSkin, *target, *code);
    SetImage(target.get(), kFilterNone);
}

void SQrCtrl::ComposeImage(ISkinObj* skin, SBitmap& target, const SBitmap& code) const {
    if (skin) {
        // The render target has the target's own size, so copying Width × Height pixels fills the
        // target exactly.
        SMemRenderTarget rt(target.Size());
        rt.DrawSkin(skin, CRect(0, 0, target.Width(), target.Height()), 0, 0xFF);
        SAutoRefPtr<IBitmap> drawn = rt.GetBitmap();
        std::copy(drawn->GetPixelBits(), drawn->GetPixelBits() + target.Width() * target.Height(),
                  target.LockPixelBits());
    }
    SAutoRefPtr<SBitmap> scaled;
    const SBitmap* src = &code;
    if (!m_rcQr.IsRectEmpty()) {
        // The code is scaled to qrrect's size with the control's filter level. With an empty
        // qrrect, the unscaled n + 2 square is placed at m_rcQr's top-left instead.
        scaled = code.Scale(m_rcQr.Width(), m_rcQr.Height(), m_filterLevel);
        src = scaled.get();
    }
    // A code that would run past the bottom or right edge is not stamped, and the target keeps the
    // skin alone. For example, a client 100 tall with top 80 and a code 23 tall gives 103 > 100.
    if (m_rcQr.top + src->Height() > target.Height() || m_rcQr.left + src->Width() > target.Width())
        return;
    for (int y = 0; y < src->Height(); ++y)
        for (int x = 0; x < src->Width(); ++x)
            if ((src->GetPixel(x, y) >> 24) == 0)
                target.SetPixel(m_rcQr.left + x, m_rcQr.top + y, 0);
}

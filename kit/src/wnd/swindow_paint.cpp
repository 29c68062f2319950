// SWindow: invalidation and painting.

#include "kit/swindow.h"

#include "kit/shost_wnd.h"

namespace SOUI {

// Each call only counts itself and tells the host; no region is kept.
void SWindow::Invalidate() {
    ++m_nInvalidateCount;
    if (SHostWnd* host = GetHostWnd())
        host->OnWindowInvalidated();
}

// The rect is ignored: the whole window is invalidated.
void SWindow::InvalidateRect(const CRect&) {
    Invalidate();
}

// A hidden window skips its whole subtree. The clip keeps the window and its children inside its
// rect, and the painter's name is set back after each child, which sets its own.
void SWindow::PaintTree(IRenderTarget& rt) {
    if (!IsVisible(FALSE))
        return;
    rt.SetPainter(m_strName);
    rt.PushClipRect(m_rcWindow);
    OnPaint(&rt);
    for (const auto& child : m_children) {
        if (child->IsPopup())
            continue;
        child->PaintTree(rt);
        rt.SetPainter(m_strName);
    }
    rt.PopClip();
}

// Disabled beats push or check, which beats hover. Check shares index 2 with push.
int SWindow::GetSkinStateIndex() const {
    if (IsDisabled(TRUE))
        return 3;
    if (m_dwState & (WndState_PushDown | WndState_Check))
        return 2;
    if (m_dwState & WndState_Hover)
        return 1;
    return 0;
}

const SFontDesc& SWindow::GetFont(int stateIndex) const {
    // The & 3 keeps any index within the four fonts.
    return m_fonts[stateIndex & 3];
}

void SWindow::BeforePaint(IRenderTarget* rt) {
    int i = 0;
    if (IsDisabled(TRUE))
        i = 3;
    else if (m_dwState & WndState_PushDown)
        i = 2;
    else if (m_dwState & WndState_Hover)
        i = 1;
    // Unlike GetSkinStateIndex, checked is not a state here. Unless the window is disabled, the
    // nearest ancestor with a non-zero GetChildTextColor overrides the window's own color.
    Color color = m_bColorTextSet[i] ? m_colorText[i] : m_colorText[0];
    if (i != 3) {
        for (const SWindow* w = m_pParent; w; w = w->m_pParent)
            if (const Color c = w->GetChildTextColor()) {
                color = c;
                break;
            }
    }
    rt->PushState();
    rt->SelectFont(m_fonts[i]);
    rt->SetTextColor(color);
}

void SWindow::AfterPaint(IRenderTarget* rt) {
    rt->PopState();
}

void SWindow::PaintBackground(IRenderTarget* rt) {
    const CRect rc = m_rcWindow;
    if (ColorAlpha(m_colorBkgnd)) {
        // The background's alpha is scaled by the window's: 200 with m_byAlpha 128 gives
        // 200*128/255 = 100. A background with alpha 0 is not filled at all.
        const uint32_t a = ColorAlpha(m_colorBkgnd) * m_byAlpha / 255;
        rt->FillSolidRect(rc, (m_colorBkgnd & 0x00FFFFFF) | (a << 24));
    }
    if (m_pBgSkin)
        rt->DrawSkin(m_pBgSkin, rc, GetSkinStateIndex(), m_byAlpha);
}

// The font and text color are pushed only around the text, inside the client rect shrunk by
// m_nMarginX and m_nMarginY.
void SWindow::OnPaint(IRenderTarget* rt) {
    PaintBackground(rt);
    const SStringW text = GetWindowText();
    if (!text.IsEmpty()) {
        CRect rcText = GetClientRect();
        rcText.DeflateRect(m_nMarginX, m_nMarginY);
        BeforePaint(rt);
        rt->DrawText(text, rcText, m_uTextAlign);
        AfterPaint(rt);
    }
}

}  // namespace SOUI

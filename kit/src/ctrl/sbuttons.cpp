/*
 * Attribute parsing and painting for the kit's button family: a plain button, a toolbox button
 * with an icon beside its text, check and radio boxes drawn by one shared helper, and a link that
 * opens its href after the base click handling. Each SetAttributeW handles its own names and hands
 * every other name to its base class. Radio boxes keep one check among the SRadioBox children of a
 * parent by changing the other boxes' check state before checking themselves.
 */
#include "kit/sbuttons.h"

#include "kit/sapplication.h"
#include "kit/sattr.h"

namespace SOUI {

// --- button ---

SButton::SButton() {
    // Button captions are centred on one line by default; the check and radio boxes below set left
    // alignment instead.
    m_uTextAlign = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

HRESULT SButton::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    bool b = false;
    // Both flags share one bool parse. A bad value is rejected with E_INVALIDARG before either
    // flag changes. Success returns S_FALSE, which SObject::SetAttribute still records.
    if (name.CompareNoCase(L"animate") == 0 || name.CompareNoCase(L"drawFocusRect") == 0) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        (name.CompareNoCase(L"animate") == 0 ? m_bAnimate : m_bDrawFocusRect) = b;
        return OnAttribute(name, value, bLoading, S_FALSE);
    }
    return SWindow::SetAttributeW(name, value, bLoading);
}

// --- toolbox ---

void SToolbox::OnPaint(IRenderTarget* rt) {
    const CRect rc = m_rcWindow;
    if (m_pBgSkin)
        rt->DrawSkin(m_pBgSkin, rc, GetSkinStateIndex(), m_byAlpha);
    int textLeft = rc.left;
    if (m_pIcon) {
        const CSize sz = m_pIcon->GetSkinSize();
        // The icon is centred vertically at the left edge: a 30-pixel-high rect and a 16x16 icon
        // put it 7 pixels below the top, with the text starting at left + 18.
        const CRect icon(rc.left, rc.top + (rc.Height() - sz.cy) / 2, rc.left + sz.cx,
                         rc.top + (rc.Height() - sz.cy) / 2 + sz.cy);
        rt->DrawSkin(m_pIcon, icon, GetSkinStateIndex(), m_byAlpha);
        textLeft = icon.right + 2;
    }
    const SStringW text = GetWindowText();
    // With no text, BeforePaint and AfterPaint are skipped entirely.
    if (!text.IsEmpty()) {
        BeforePaint(rt);
        rt->DrawText(text, CRect(textLeft, rc.top, rc.right, rc.bottom), m_uTextAlign);
        AfterPaint(rt);
    }
}

HRESULT SToolbox::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"icon") == 0 || name.CompareNoCase(L"iconSkin") == 0) {
        SApplication* app = SApplication::getSingletonPtr();
        // A missing skin name, or no application, clears the icon. The attribute reports S_OK even
        // when GetSkin finds nothing.
        m_pIcon = app && !value.IsEmpty() ? app->GetSkin(value) : nullptr;
        return OnAttribute(name, value, bLoading, S_OK);
    }
    return SButton::SetAttributeW(name, value, bLoading);
}

// --- check box and radio ---

namespace {

// A box skin at the left, with check states after the four plain ones.
void PaintCheckLike(SWindow& wnd, IRenderTarget* rt, bool checked) {
    const CRect rc = wnd.GetWindowRect();
    int textLeft = rc.left;
    if (ISkinObj* skin = wnd.GetSkin()) {
        // The states are tested in priority order: disabled gives 3, pushed 2 and hover 1, and
        // checked adds 4, so a hovered checked box draws state 5.
        int state = 0;
        if (wnd.IsDisabled(TRUE))
            state = 3;
        else if (wnd.GetState() & WndState_PushDown)
            state = 2;
        else if (wnd.GetState() & WndState_Hover)
            state = 1;
        if (checked)
            state += 4;
        CSize sz = skin->GetSkinSize();
        // A skin without a usable size is drawn as a square the height of the control, so a
        // 20-pixel-high control places the text at left + 24.
        if (sz.cx <= 0 || sz.cy <= 0)
            sz = CSize(rc.Height(), rc.Height());
        const CRect box(rc.left, rc.top + (rc.Height() - sz.cy) / 2, rc.left + sz.cx,
                        rc.top + (rc.Height() - sz.cy) / 2 + sz.cy);
        rt->DrawSkin(skin, box, state, wnd.GetAlpha());
        textLeft = box.right + 4;
    }
    const SStringW text = wnd.GetWindowText();
    if (!text.IsEmpty()) {
        wnd.BeforePaint(rt);
        rt->DrawText(text, CRect(textLeft, rc.top, rc.right, rc.bottom), wnd.GetTextAlign());
        wnd.AfterPaint(rt);
    }
}

}  // namespace

SCheckBox::SCheckBox() {
    m_uTextAlign = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
}

void SCheckBox::OnClick() {
    // The check flips before SWindow::OnClick runs, so anything that runs from SWindow::OnClick
    // already sees the new state.
    SetCheck(!IsChecked());
    SWindow::OnClick();
}

void SCheckBox::OnPaint(IRenderTarget* rt) {
    PaintCheckLike(*this, rt, IsChecked() != FALSE);
}

HRESULT SCheckBox::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"checked") == 0) {
        bool b = false;
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        SetCheck(b);
        return OnAttribute(name, value, bLoading, S_OK);
    }
    return SWindow::SetAttributeW(name, value, bLoading);
}

SRadioBox::SRadioBox() {
    m_uTextAlign = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
}

void SRadioBox::SetCheck(BOOL checked) {
    // Siblings are changed only when this box is being checked, and only siblings whose class name
    // is SRadioBox's. Their state is changed through ModifyState rather than their own SetCheck,
    // so the loop does not recurse. Unchecking leaves the siblings alone.
    if (checked && m_pParent) {
        for (int i = 0; i < m_pParent->GetChildrenCount(); ++i) {
            SWindow* sibling = m_pParent->GetChild(i);
            if (sibling != this && sibling->IsClass(SRadioBox::GetClassName()))
                sibling->ModifyState(0, WndState_Check, TRUE);
        }
    }
    SWindow::SetCheck(checked);
}

void SRadioBox::OnClick() {
    // Clicking a checked radio box leaves it checked; only an unchecked box checks itself.
    if (!IsChecked())
        SetCheck(TRUE);
    SWindow::OnClick();
}

void SRadioBox::OnPaint(IRenderTarget* rt) {
    PaintCheckLike(*this, rt, IsChecked() != FALSE);
}

HRESULT SRadioBox::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"checked") == 0) {
        bool b = false;
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        SetCheck(b);
        return OnAttribute(name, value, bLoading, S_OK);
    }
    return SWindow::SetAttributeW(name, value, bLoading);
}

// --- link ---

void SLink::OnClick() {
    // The base click handling always runs first. An empty href, or having no application, opens
    // nothing.
    SWindow::OnClick();
    if (m_strHref.IsEmpty())
        return;
    if (SApplication* app = SApplication::getSingletonPtr())
        app->OpenLink(m_strHref);
}

HRESULT SLink::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"href") == 0) {
        m_strHref = value;
        return OnAttribute(name, value, bLoading, S_FALSE);
    }
    return SWindow::SetAttributeW(name, value, bLoading);
}

bool SLink::GetAttribute(const SStringW& name, SStringW* value) const {
    // href is answered from the member rather than from the recorded attribute text, and it is
    // always reported as present, empty until it is set.
    if (name.CompareNoCase(L"href") == 0) {
        if (value)
            *value = m_strHref;
        return true;
    }
    return SWindow::GetAttribute(name, value);
}

}  // namespace SOUI

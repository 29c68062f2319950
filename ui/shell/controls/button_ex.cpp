/*
 * Paints in one of three modes chosen by attributes: with "2states" set, the plain button plus a
 * background overlay; with no icon skin and text-x 0, the plain button alone; otherwise the
 * background skin, the icon and the text at their offsets. SetAttributeW parses these attributes
 * and repaints only when they change after loading.
 */
#include "ui/shell/controls/button_ex.h"

#include "kit/sapplication.h"
#include "kit/sattr.h"

using namespace SOUI;

// Pushed and checked count the same, both for the icon's state and for the overlay.
bool SButtonEx::IsPushedOrChecked() const {
    return (GetState() & (WndState_PushDown | WndState_Check)) != 0;
}

void SButtonEx::OnPaint(IRenderTarget* rt) {
    const CRect rc = GetClientRect();
    const bool disabled = IsDisabled(TRUE) != FALSE;
    const bool hover = (GetState() & WndState_Hover) != 0;
    if (m_nTwoStates) {
        SImageButton::OnPaint(rt);
        if (m_pBgSkin) {
            // The overlay uses frame 1 only when the button is hovered, enabled and neither pushed
            // nor checked; hovered while pressed gives frame 0.
            const int state = hover && !disabled && !IsPushedOrChecked() ? 1 : 0;
            rt->DrawSkin(m_pBgSkin, rc, state, m_byAlpha);
        }
        return;
    }
    // With no icon and no text offset, painting falls back to the plain image button.
    if (!m_pIconSkin && m_nTextX == 0) {
        SImageButton::OnPaint(rt);
        return;
    }
    // The background is drawn with the kit's usual state index, and only when hasskin is non-zero.
    if (m_nHasSkin && m_pBgSkin)
        rt->DrawSkin(m_pBgSkin, rc, GetSkinStateIndex(), m_byAlpha);
    if (m_pIconSkin) {
        const CSize sz = m_pIconSkin->GetSkinSize();
        // The icon's rectangle starts at the offsets from the client corner and takes the skin's
        // own size: rc.left 10, icon-x 4 and a 16-wide skin give 14 to 30.
        const CRect icon(rc.left + m_nIconX, rc.top + m_nIconY, rc.left + m_nIconX + sz.cx,
                         rc.top + m_nIconY + sz.cy);
        int state = 0;
        // An icon skin with a single state always draws frame 0; a skin with more states draws
        // frame 1 alike for disabled, pushed, checked or hovered.
        if (m_pIconSkin->GetStates() > 1 && (disabled || IsPushedOrChecked() || hover))
            state = 1;
        rt->DrawSkin(m_pIconSkin, icon, state, m_byAlpha);
    }
    if (m_nTextX != 0) {
        BeforePaint(rt);
        // The text runs from the text offset to the client's right and bottom edges.
        rt->DrawText(GetWindowText(),
                     CRect(rc.left + m_nTextX, rc.top + m_nTextY, rc.right, rc.bottom),
                     m_uTextAlign);
        AfterPaint(rt);
    }
}

void SButtonEx::OnMouseHover() {
    // With hovershow on, the button sets its own "show" attribute on hover and clears it on leave,
    // before the base handling.
    if (m_nHoverShow)
        SetAttribute(L"show", L"1");
    SImageButton::OnMouseHover();
}

void SButtonEx::OnMouseLeave() {
    if (m_nHoverShow)
        SetAttribute(L"show", L"0");
    SImageButton::OnMouseLeave();
}

HRESULT SButtonEx::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"iconSkin") == 0) {
        SApplication* app = SApplication::getSingletonPtr();
        // The icon skin comes from the application's skin pool; an empty value, or no application,
        // clears it.
        m_pIconSkin = app && !value.IsEmpty() ? app->GetSkin(value) : nullptr;
        return OnAttribute(name, value, bLoading, S_OK);
    }
    struct IntAttr {
        const wchar_t* name;
        int* field;
    };
    const IntAttr ints[] = {{L"icon-x", &m_nIconX},        {L"icon-y", &m_nIconY},
                            {L"text-x", &m_nTextX},        {L"text-y", &m_nTextY},
                            {L"hovershow", &m_nHoverShow}, {L"hasskin", &m_nHasSkin},
                            {L"2states", &m_nTwoStates}};
    for (const IntAttr& a : ints)
        if (name.CompareNoCase(a.name) == 0) {
            int v = 0;
            // An unparsable value returns E_INVALIDARG and leaves the field unchanged.
            if (!ParseIntAttr(value, &v))
                return E_INVALIDARG;
            *a.field = v;
            // Repaints only for changes made after loading; during layout loading the first paint
            // follows anyway.
            if (!bLoading)
                Invalidate();
            return OnAttribute(name, value, bLoading, S_OK);
        }
    // Any other name is passed on to the base image button.
    return SImageButton::SetAttributeW(name, value, bLoading);
}

#include "kit/sedit.h"

#include "kit/sattr.h"

namespace SOUI {

SEdit::SEdit() {
    m_bFocusable = true;
    m_uTextAlign = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
}

void SEdit::ChangeText(const SStringW& text) {
    if (text == m_strText)
        return;
    m_strText = text;
    Invalidate();
    EventRENotify evt(this);
    evt.iNotify = EN_CHANGE;
    FireEvent(evt);
}

void SEdit::SetWindowText(LPCWSTR text) {
    ChangeText(SStringW(text));
}

void SEdit::OnChar(wchar_t ch) {
    if (m_bReadOnly || ch < 0x20 || ch == 0x7F)
        return;
    if (m_bNumber && (ch < L'0' || ch > L'9'))
        return;
    if (m_nMaxBuf > 0 && m_strText.GetLength() >= m_nMaxBuf)
        return;
    ChangeText(m_strText + ch);
}

bool SEdit::OnKeyDown(UINT vk, UINT mods) {
    if (mods != 0)
        return false;
    if (vk == VK_BACK) {
        if (!m_bReadOnly && !m_strText.IsEmpty()) {
            // A CR LF pair goes as one.
            int cut = 1;
            if (m_strText.GetLength() >= 2 && m_strText.Right(2) == L"\r\n")
                cut = 2;
            ChangeText(m_strText.Left(m_strText.GetLength() - cut));
        }
        return true;
    }
    if (vk == VK_RETURN && m_bMultiLines) {
        if (!m_bReadOnly && (m_nMaxBuf <= 0 || m_strText.GetLength() + 2 <= m_nMaxBuf))
            ChangeText(m_strText + L"\r\n");
        return true;
    }
    return false;
}

void SEdit::OnPaint(IRenderTarget* rt) {
    const CRect rc = m_rcWindow;
    if (ColorAlpha(m_colorBkgnd))
        rt->FillSolidRect(rc, m_colorBkgnd);
    if (m_pBgSkin)
        rt->DrawSkin(m_pBgSkin, rc, GetSkinStateIndex(), m_byAlpha);
    if (m_pNcSkin)
        rt->DrawSkin(m_pNcSkin, rc, IsDisabled(TRUE) ? 3 : (IsFocused() ? 2 : 0), m_byAlpha);
    CRect rcText = GetClientRect();
    rcText.DeflateRect(m_nMarginX, m_nMarginY);
    if (m_strText.IsEmpty()) {
        if (!m_strCue.IsEmpty()) {
            BeforePaint(rt);
            rt->SetTextColor(m_colorCue);
            rt->DrawText(m_strCue, rcText, m_uTextAlign);
            AfterPaint(rt);
        }
        return;
    }
    BeforePaint(rt);
    rt->DrawText(m_bPassword ? SStringW(L'*', m_strText.GetLength()) : m_strText, rcText,
                 m_uTextAlign);
    AfterPaint(rt);
}

HRESULT SEdit::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    bool b = false;
    int n = 0;
    auto is = [&name](const wchar_t* what) { return name.CompareNoCase(what) == 0; };
    if (is(L"password") || is(L"number") || is(L"readOnly") || is(L"multiLines") ||
        is(L"wordWrap")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        if (is(L"password"))
            m_bPassword = b;
        else if (is(L"number"))
            m_bNumber = b;
        else if (is(L"readOnly"))
            m_bReadOnly = b;
        else if (is(L"multiLines"))
            m_bMultiLines = b;
        else
            m_bWordWrap = b;
        if (m_bMultiLines)
            m_uTextAlign = DT_LEFT | DT_TOP | (m_bWordWrap ? DT_WORDBREAK : 0);
    } else if (is(L"maxBuf")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        m_nMaxBuf = n;
    } else if (is(L"cueText")) {
        m_strCue = ResolveStringAttr(value);
    } else if (is(L"cueColor")) {
        Color c = 0;
        if (!ParseColorAttr(value, &c))
            return E_INVALIDARG;
        m_colorCue = c;
    } else if (is(L"passwordChar") || is(L"autoWordSel") || is(L"wantReturn") ||
               is(L"transparent") || is(L"rich") || is(L"autoSel")) {
        return OnAttribute(name, value, bLoading, S_FALSE);
    } else {
        return SWindow::SetAttributeW(name, value, bLoading);
    }
    return OnAttribute(name, value, bLoading, S_OK);
}

}  // namespace SOUI

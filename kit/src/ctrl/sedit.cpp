#include "kit/sedit.h"

#include "kit/sapplication.h"
#include "kit/shost_wnd.h"
#include "kit/smenu.h"

#include "kit/sattr.h"

namespace SOUI {

namespace {

// The inner margin of an edit whose layout gives none.
constexpr int kDefaultMargin = 8;

}  // namespace

SEdit::SEdit() {
    m_bFocusable = true;
    m_uTextAlign = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    m_nMarginX = kDefaultMargin;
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
    m_bAllSelected = false;
    ChangeText(SStringW(text));
}

void SEdit::OnChar(wchar_t ch) {
    if (m_bReadOnly || ch < 0x20 || ch == 0x7F)
        return;
    if (m_bNumber && (ch < L'0' || ch > L'9'))
        return;
    if (m_bAllSelected) {
        // Typing replaces the selected text.
        m_bAllSelected = false;
        ChangeText(SStringW(ch));
        return;
    }
    if (m_nMaxBuf > 0 && m_strText.GetLength() >= m_nMaxBuf)
        return;
    ChangeText(m_strText + ch);
}

bool SEdit::OnKeyDown(UINT vk, UINT mods) {
    if (mods != 0)
        return false;
    if (vk == VK_BACK && m_bAllSelected) {
        m_bAllSelected = false;
        if (!m_bReadOnly)
            ChangeText(SStringW());
        return true;
    }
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

void SEdit::OnLButtonDown(CPoint pt) {
    m_bAllSelected = false;
    SWindow::OnLButtonDown(pt);
}

void SEdit::OnContextMenu(CPoint ptScreen) {
    SApplication* app = SApplication::getSingletonPtr();
    SHostWnd* host = GetHostWnd();
    if (!app || !host)
        return;
    SMenu menu;
    if (!menu.LoadMenu(app->GetRicheditMenuDef().GetMenuTemplate()) || menu.GetItems().empty())
        return;
    SetFocus();
    RunMenuCommand(menu.TrackPopupMenu(TPM_RETURNCMD, ptScreen.x, ptScreen.y, host->m_hWnd));
}

void SEdit::RunMenuCommand(UINT id) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return;
    IClipboard& clipboard = app->GetClipboard();
    const bool selected = m_bAllSelected && !m_strText.IsEmpty();
    auto copy = [&] {
        if (clipboard.Open(GetHostWnd() ? GetHostWnd()->m_hWnd : 0) != 0)
            return false;
        clipboard.Empty();
        const bool ok = clipboard.SetUnicodeText(m_strText) == 0;
        clipboard.Close();
        return ok;
    };
    switch (id) {
        case SRicheditMenuDef::kCut:
            if (selected && !m_bPassword && !m_bReadOnly && copy()) {
                m_bAllSelected = false;
                ChangeText(SStringW());
            }
            break;
        case SRicheditMenuDef::kCopy:
            if (selected && !m_bPassword)
                copy();
            break;
        case SRicheditMenuDef::kPaste: {
            if (m_bReadOnly)
                break;
            // What typing would accept: digits in a number edit, one line
            // unless multi-line, up to the limit.
            const SStringW pasted = clipboard.GetText();
            SStringW add;
            for (int i = 0; i < pasted.GetLength(); ++i) {
                const wchar_t ch = pasted.GetAt(i);
                if ((ch == L'\r' || ch == L'\n') && m_bMultiLines)
                    add += ch;
                else if (ch >= 0x20 && ch != 0x7F && (!m_bNumber || (ch >= L'0' && ch <= L'9')))
                    add += ch;
            }
            SStringW text = (m_bAllSelected ? SStringW() : m_strText) + add;
            if (m_nMaxBuf > 0 && text.GetLength() > m_nMaxBuf)
                text = text.Left(m_nMaxBuf);
            m_bAllSelected = false;
            ChangeText(text);
            break;
        }
        case SRicheditMenuDef::kDelete:
            if (selected && !m_bReadOnly) {
                m_bAllSelected = false;
                ChangeText(SStringW());
            }
            break;
        case SRicheditMenuDef::kSelectAll:
            m_bAllSelected = !m_strText.IsEmpty();
            Invalidate();
            break;
        default:
            break;
    }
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
        if (!m_bMarginYGiven)
            m_nMarginY = m_bMultiLines ? kDefaultMargin : 0;
    } else if (is(L"margin-y")) {
        const HRESULT hr = SWindow::SetAttributeW(name, value, bLoading);
        if (hr >= 0)
            m_bMarginYGiven = true;
        return hr;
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

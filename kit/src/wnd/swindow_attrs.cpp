// SWindow: attributes set and read as text.

#include "kit/swindow.h"

#include <algorithm>
#include <vector>

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/shost_wnd.h"
#include "platform/text.h"
#include "strings/utf8_text.h"

namespace SOUI {

// Names are compared without regard to case. A value that does not parse returns E_INVALIDARG and
// leaves the member as it was, and S_FALSE marks a value accepted but not applied. Unknown names
// go to SObject and skip OnAttribute. Every other branch ends in OnAttribute, which relayouts or
// repaints only after loading.
HRESULT SWindow::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    HRESULT hr = S_OK;
    int n = 0;
    bool b = false;
    auto is = [&name](const wchar_t* what) { return name.CompareNoCase(what) == 0; };
    SApplication* app = SApplication::getSingletonPtr();

    if (is(L"name")) {
        m_strName = value;
    } else if (is(L"id")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        m_nID = n;
    } else if (is(L"text")) {
        // While loading, the text is stored with no invalidation; later it goes through
        // SetWindowText, which invalidates.
        const SStringW text = ResolveStringAttr(value);
        if (bLoading)
            m_strText = text;
        else
            SetWindowText(text.c_str());
    } else if (is(L"tip")) {
        m_strTip = ResolveStringAttr(value);
    } else if (is(L"pos")) {
        // ParsePos works on a copy, so a bad "pos" leaves the layout untouched.
        if (!ParsePos(value, &m_layout))
            return E_INVALIDARG;
    } else if (is(L"size")) {
        CSize sz;
        if (!ParseSizeAttr(value, &sz))
            return E_INVALIDARG;
        // "size", "width" and "height" write the same fields, so the last of them read wins. A
        // four-part "pos" overrides them all in UpdateLayout.
        m_layout.hasWidth = m_layout.hasHeight = true;
        m_layout.width = sz.cx;
        m_layout.height = sz.cy;
    } else if (is(L"width") || is(L"height")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        if (is(L"width")) {
            m_layout.hasWidth = true;
            m_layout.width = n;
        } else {
            m_layout.hasHeight = true;
            m_layout.height = n;
        }
    } else if (is(L"show") || is(L"visible")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        // The update flag is off while loading, so no invalidation happens then.
        SetVisible(b, !bLoading);
    } else if (is(L"enable")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        EnableWindow(b, !bLoading);
    } else if (is(L"skin")) {
        // An empty value clears the skin. An unknown skin name clears it too and returns S_FALSE.
        m_pBgSkin = app && !value.IsEmpty() ? app->GetSkin(value) : nullptr;
        if (!m_pBgSkin && !value.IsEmpty())
            hr = S_FALSE;
    } else if (is(L"ncSkin")) {
        m_pNcSkin = app ? app->GetSkin(value) : nullptr;
    } else if (is(L"colorBkgnd")) {
        Color c = 0;
        if (!ParseColorAttr(value, &c))
            return E_INVALIDARG;
        m_colorBkgnd = c;
    } else if (is(L"colorText") || is(L"colorTextHover") || is(L"colorTextPush") ||
               is(L"colorTextDisable")) {
        Color c = 0;
        if (!ParseColorAttr(value, &c))
            return E_INVALIDARG;
        // Index 0 is normal, 1 hover, 2 push and 3 disabled, matching the index BeforePaint
        // chooses. m_bColorTextSet lets unset states fall back to colorText.
        const int i = is(L"colorText")        ? 0
                      : is(L"colorTextHover") ? 1
                      : is(L"colorTextPush")  ? 2
                                              : 3;
        m_colorText[i] = c;
        m_bColorTextSet[i] = true;
    } else if (is(L"colorTextSelect")) {
        Color c = 0;
        if (!ParseColorAttr(value, &c))
            return E_INVALIDARG;
        m_colorTextSelect = c;
    } else if (is(L"font")) {
        // All four state fonts are overwritten, so a "font" read after "fontHover" undoes it, and
        // the attribute order in the XML matters.
        const SFontDesc base = app ? app->GetUiDef().GetDefFont() : m_fonts[0];
        const SFontDesc font = ParseFontAttr(value, base);
        for (auto& f : m_fonts)
            f = font;
    } else if (is(L"fontHover") || is(L"fontPush") || is(L"fontDisable")) {
        const int i = is(L"fontHover") ? 1 : is(L"fontPush") ? 2 : 3;
        // These fonts derive from the current normal font, so a "font" read earlier changes their
        // base.
        m_fonts[i] = ParseFontAttr(value, m_fonts[0]);
    } else if (is(L"align")) {
        // The horizontal bits are cleared first; "left" or any unknown value leaves neither bit
        // set, which is left alignment.
        m_uTextAlign &= ~(DT_CENTER | DT_RIGHT);
        if (value.CompareNoCase(L"center") == 0)
            m_uTextAlign |= DT_CENTER;
        else if (value.CompareNoCase(L"right") == 0)
            m_uTextAlign |= DT_RIGHT;
    } else if (is(L"valign")) {
        // The vertical bits are cleared in the same way, so any value other than middle, center or
        // bottom leaves the top alignment.
        m_uTextAlign &= ~(DT_VCENTER | DT_BOTTOM);
        if (value.CompareNoCase(L"middle") == 0 || value.CompareNoCase(L"center") == 0)
            m_uTextAlign |= DT_VCENTER;
        else if (value.CompareNoCase(L"bottom") == 0)
            m_uTextAlign |= DT_BOTTOM;
    } else if (is(L"textMode")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        // This replaces every flag, including what "align" and "valign" set before.
        m_uTextAlign = static_cast<UINT>(n);
    } else if (is(L"margin-x") || is(L"margin-y")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        (is(L"margin-x") ? m_nMarginX : m_nMarginY) = n;
    } else if (is(L"margin")) {
        // One value sets all four sides. Two values set horizontal then vertical: "4,2" gives left
        // 4, top 2, right 4, bottom 2. Four values set left, top, right and bottom. Three values
        // are rejected.
        std::vector<int> v;
        if (!ParseIntList(value, &v))
            return E_INVALIDARG;
        if (v.size() == 1)
            m_rcMargin = CRect(v[0], v[0], v[0], v[0]);
        else if (v.size() == 2)
            m_rcMargin = CRect(v[0], v[1], v[0], v[1]);
        else if (v.size() == 4)
            m_rcMargin = CRect(v[0], v[1], v[2], v[3]);
        else
            return E_INVALIDARG;
    } else if (is(L"alpha")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        // The value is clamped: 300 becomes 255 and -5 becomes 0.
        m_byAlpha = static_cast<BYTE>(std::clamp(n, 0, 255));
    } else if (is(L"msgTransparent")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        m_bMsgTransparent = b;
    } else if (is(L"trackMouseEvent")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        // This inverts msgTransparent, and whichever of the two is read later wins.
        m_bMsgTransparent = !b;
    } else if (is(L"focusable")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        m_bFocusable = b;
    } else if (is(L"accel")) {
        m_accel = SAccelKey::Parse(value);
    } else if (is(L"data")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        // Going through intptr_t sign-extends the value, so -1 sets every bit.
        m_uData = static_cast<ULONG_PTR>(static_cast<intptr_t>(n));
    } else if (is(L"class")) {
        // A style class: the host's own classes first, then the UI definition's.
        pugi::xml_node style;
        // Local styles are found only once the window is in a host's tree; otherwise only the UI
        // definition is searched.
        if (SHostWnd* host = GetHostWnd()) {
            const std::string utf8 = plat::WideToUtf8(value.str());
            style = host->m_localStyles.document_element().find_child_by_attribute("class", "name",
                                                                                   utf8.c_str());
        }
        if (!style && app)
            style = app->GetUiDef().GetStyle(value);
        if (!style)
            return S_FALSE;
        // Every style attribute but "name" is applied with the same bLoading, so a style can
        // itself name a "class".
        for (pugi::xml_attribute a : style.attributes())
            if (std::string(a.name()) != "name")
                SetAttribute(Wide(a.name()), Wide(a.value()), bLoading);
    } else if (is(L"cursor") || is(L"tabStop") || is(L"sep") || is(L"dotted")) {
        hr = S_FALSE;  // accepted, no effect here
    } else {
        return SObject::SetAttributeW(name, value, bLoading);
    }
    return OnAttribute(name, value, bLoading, hr);
}

// This acts only after loading and only on success. Geometry names relayout this window and its
// children, and every other applied name just invalidates, S_FALSE included.
HRESULT SWindow::OnAttribute(const SStringW& name, const SStringW&, BOOL bLoading, HRESULT hr) {
    if (bLoading || FAILED(hr))
        return hr;
    if (name.CompareNoCase(L"pos") == 0 || name.CompareNoCase(L"size") == 0 ||
        name.CompareNoCase(L"width") == 0 || name.CompareNoCase(L"height") == 0)
        UpdateLayout();
    Invalidate();
    return hr;
}

// value is filled only when non-null, and true means the name was known. "show" and "enable"
// report this window's own flags: the child of a hidden parent still reads "1".
bool SWindow::GetAttribute(const SStringW& name, SStringW* value) const {
    auto is = [&name](const wchar_t* what) { return name.CompareNoCase(what) == 0; };
    SStringW v;
    if (is(L"show") || is(L"visible"))
        v = IsVisible(FALSE) ? L"1" : L"0";
    else if (is(L"enable"))
        v = IsDisabled(FALSE) ? L"0" : L"1";
    else if (is(L"text"))
        v = GetWindowText();
    else if (is(L"checked"))
        v = IsChecked() ? L"1" : L"0";
    else if (is(L"name"))
        v = m_strName;
    else if (is(L"id"))
        v.Format(L"%d", m_nID);
    else if (is(L"tip"))
        v = m_strTip;
    else
        return SObject::GetAttribute(name, value);
    if (value)
        *value = v;
    return true;
}

}  // namespace SOUI

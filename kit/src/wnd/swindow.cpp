#include "kit/swindow.h"

#include <algorithm>

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/shost_wnd.h"
#include "kit/slist_view.h"
#include "platform/text.h"
#include "strings/utf8_text.h"

namespace SOUI {

namespace {

void LogKit(const std::wstring& text) {
    if (SApplication* app = SApplication::getSingletonPtr())
        app->GetLog().WriteText(text);
}

}  // namespace

// --- accelerators ---

SAccelKey SAccelKey::Parse(const SStringW& text) {
    SAccelKey key;
    const std::wstring lower = plat::AsciiLower(text.str());
    size_t start = 0;
    while (start <= lower.size()) {
        const size_t plus = lower.find(L'+', start);
        std::wstring part =
            lower.substr(start, plus == std::wstring::npos ? std::wstring::npos : plus - start);
        part.erase(0, part.find_first_not_of(L' '));
        part.erase(part.find_last_not_of(L' ') + 1);
        if (part == L"ctrl" || part == L"control") {
            key.mods |= kCtrl;
        } else if (part == L"shift") {
            key.mods |= kShift;
        } else if (part == L"alt") {
            key.mods |= kAlt;
        } else if (part == L"enter" || part == L"return") {
            key.vk = VK_RETURN;
        } else if (part == L"esc" || part == L"escape") {
            key.vk = VK_ESCAPE;
        } else if (part == L"tab") {
            key.vk = VK_TAB;
        } else if (part == L"space") {
            key.vk = VK_SPACE;
        } else if (part == L"back" || part == L"backspace") {
            key.vk = VK_BACK;
        } else if (part == L"del" || part == L"delete") {
            key.vk = VK_DELETE;
        } else if (part == L"ins" || part == L"insert") {
            key.vk = VK_INSERT;
        } else if (part == L"left") {
            key.vk = VK_LEFT;
        } else if (part == L"right") {
            key.vk = VK_RIGHT;
        } else if (part == L"up") {
            key.vk = VK_UP;
        } else if (part == L"down") {
            key.vk = VK_DOWN;
        } else if (part == L"pgup" || part == L"pageup") {
            key.vk = VK_PRIOR;
        } else if (part == L"pgdn" || part == L"pagedown") {
            key.vk = VK_NEXT;
        } else if (part == L"home") {
            key.vk = VK_HOME;
        } else if (part == L"end") {
            key.vk = VK_END;
        } else if (part.size() >= 2 && part[0] == L'f' && part.size() <= 3 &&
                   std::all_of(part.begin() + 1, part.end(),
                               [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
            const int n = std::stoi(part.substr(1));
            if (n >= 1 && n <= 12)
                key.vk = VK_F1 + static_cast<UINT>(n - 1);
        } else if (part.size() == 1 &&
                   ((part[0] >= L'a' && part[0] <= L'z') || (part[0] >= L'0' && part[0] <= L'9'))) {
            key.vk = static_cast<UINT>(part[0] >= L'a' ? part[0] - L'a' + L'A' : part[0]);
        } else if (!part.empty()) {
            return SAccelKey();
        }
        if (plus == std::wstring::npos)
            break;
        start = plus + 1;
    }
    if (key.vk == 0)
        return SAccelKey();
    return key;
}

// --- construction and tree ---

SWindow::SWindow() {
    SApplication* app = SApplication::getSingletonPtr();
    SFontDesc def;
    if (app)
        def = app->GetUiDef().GetDefFont();
    else
        def.face = L"微软雅黑";
    for (auto& f : m_fonts)
        f = def;
}

SWindow::~SWindow() = default;

ULONG_PTR SWindow::SetUserData(ULONG_PTR data) {
    const ULONG_PTR old = m_uData;
    m_uData = data;
    return old;
}

SHostWnd* SWindow::GetHostWnd() const {
    const SWindow* w = this;
    while (w->m_pParent)
        w = w->m_pParent;
    return dynamic_cast<SHostWnd*>(const_cast<SWindow*>(w));
}

SWindow* SWindow::GetChild(int index) const {
    if (index < 0 || index >= GetChildrenCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

SWindow* SWindow::InsertChild(std::unique_ptr<SWindow> child, int index) {
    SWindow* raw = child.get();
    raw->m_pParent = this;
    if (index < 0 || index >= GetChildrenCount())
        m_children.push_back(std::move(child));
    else
        m_children.insert(m_children.begin() + index, std::move(child));
    return raw;
}

std::unique_ptr<SWindow> SWindow::RemoveChild(SWindow* child) {
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() != child)
            continue;
        if (SHostWnd* host = GetHostWnd())
            host->OnWindowRemoved(child);
        std::unique_ptr<SWindow> out = std::move(*it);
        m_children.erase(it);
        out->m_pParent = nullptr;
        return out;
    }
    return nullptr;
}

BOOL SWindow::InitFromXml(pugi::xml_node xmlNode) {
    if (!xmlNode)
        return FALSE;
    m_bLoading = true;
    SApplication* const app = SApplication::getSingletonPtr();
    const SWindow* const skinUser = app ? app->GetUiDef().SetSkinUser(this) : nullptr;
    if (pugi::xml_attribute cls = xmlNode.attribute("class"))
        SetAttribute(L"class", Wide(cls.value()), TRUE);
    for (pugi::xml_attribute a : xmlNode.attributes()) {
        if (std::string(a.name()) == "class")
            continue;
        const SStringW name = Wide(a.name());
        if (FAILED(SetAttribute(name, Wide(a.value()), TRUE)))
            LogKit(plat::FormatW(L"attribute %s=\"%s\" not taken by %s", name.c_str(),
                                 Wide(a.value()).c_str(), GetObjectClass()));
    }
    m_bLoading = false;
    if (app)
        app->GetUiDef().SetSkinUser(skinUser);
    if (m_nID == 0 && !m_strName.IsEmpty() && app)
        m_nID = app->Name2ID(m_strName);
    if (!xmlNode.attribute("text")) {
        SStringW inner = Wide(xmlNode.text().get());
        inner.Trim();
        if (!inner.IsEmpty())
            m_strText = ResolveStringAttr(inner);
    }
    CreateChildren(xmlNode);
    OnInitFinished(xmlNode);
    return TRUE;
}

BOOL SWindow::CreateChildren(pugi::xml_node xmlNode) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return FALSE;
    for (pugi::xml_node child : xmlNode.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (OnCreateChildElement(child))
            continue;
        const SStringW tag = Wide(child.name());
        if (tag == L"include") {
            pugi::xml_document doc;
            const SStringW src = Wide(child.attribute("src").value());
            if (app->LoadXmlDocment(doc, src))
                CreateChildren(doc.document_element());
            else
                LogKit(plat::FormatW(L"include %s not found", src.c_str()));
            continue;
        }
        std::unique_ptr<SWindow> wnd = app->CreateWindowByName(tag);
        if (!wnd) {
            LogKit(plat::FormatW(L"unknown window class %s", tag.c_str()));
            continue;
        }
        SWindow* raw = InsertChild(std::move(wnd));
        raw->InitFromXml(child);
    }
    return TRUE;
}

bool SWindow::OnCreateChildElement(pugi::xml_node) {
    return false;
}

void SWindow::OnInitFinished(pugi::xml_node) {}

// --- lookup ---

SWindow* SWindow::FindInTree(const SStringW* name, int id, int depth) const {
    if (depth == 0)
        return nullptr;
    for (const auto& child : m_children) {
        if (name ? child->m_strName == *name : child->m_nID == id)
            return child.get();
    }
    if (depth == 1)
        return nullptr;
    for (const auto& child : m_children) {
        if (child->IsSearchBoundary())
            continue;
        if (SWindow* found = child->FindInTree(name, id, depth < 0 ? depth : depth - 1))
            return found;
    }
    return nullptr;
}

SWindow* SWindow::FindChildByName(const SStringW& name, int depth) const {
    if (name.IsEmpty())
        return nullptr;
    SWindow* found = FindInTree(&name, 0, depth);
    if (!found)
        LogKit(plat::FormatW(L"FindChildByName: %s not found", name.c_str()));
    return found;
}

SWindow* SWindow::FindChildByID(int id, int depth) const {
    SWindow* found = FindInTree(nullptr, id, depth);
    if (!found)
        LogKit(plat::FormatW(L"FindChildByID: %d not found", id));
    return found;
}

// --- visibility and state ---

BOOL SWindow::IsVisible(BOOL checkParent) const {
    for (const SWindow* w = this; w; w = w->m_pParent) {
        if (w->m_dwState & WndState_Invisible)
            return FALSE;
        if (!checkParent)
            break;
    }
    return TRUE;
}

void SWindow::SetVisible(BOOL visible, BOOL update) {
    if (!visible) {
        if (SHostWnd* host = GetHostWnd()) {
            for (SWindow* f = host->GetFocusWnd(); f; f = f->m_pParent)
                if (f == this) {
                    host->SetFocusWnd(nullptr);
                    break;
                }
        }
    }
    ModifyState(visible ? 0 : WndState_Invisible, visible ? WndState_Invisible : 0, update);
}

BOOL SWindow::IsDisabled(BOOL checkParent) const {
    for (const SWindow* w = this; w; w = w->m_pParent) {
        if (w->m_dwState & WndState_Disable)
            return TRUE;
        if (!checkParent)
            break;
    }
    return FALSE;
}

void SWindow::EnableWindow(BOOL enable, BOOL update) {
    ModifyState(enable ? 0 : WndState_Disable, enable ? WndState_Disable : 0, update);
}

DWORD SWindow::ModifyState(DWORD add, DWORD remove, BOOL update) {
    const DWORD old = m_dwState;
    const DWORD now = (old & ~remove) | add;
    if (now == old)
        return old;
    m_dwState = now;
    OnStateChanged(old, now);
    if (m_bLoading)
        return old;  // a layout being read fires no events
    EventSwndStateChanged evt(this);
    evt.dwOldState = old;
    evt.dwNewState = now;
    FireEvent(evt);
    if (update)
        Invalidate();
    return old;
}

void SWindow::OnStateChanged(DWORD, DWORD) {}

void SWindow::SetCheck(BOOL checked) {
    ModifyState(checked ? WndState_Check : 0, checked ? 0 : WndState_Check, TRUE);
}

void SWindow::SetWindowText(LPCWSTR text) {
    m_strText = text;
    Invalidate();
}

// --- geometry ---

CRect SWindow::GetClientRect() const {
    CRect rc = m_rcWindow;
    rc.left += m_rcMargin.left;
    rc.top += m_rcMargin.top;
    rc.right -= m_rcMargin.right;
    rc.bottom -= m_rcMargin.bottom;
    return rc;
}

BOOL SWindow::OnRelayout(const CRect& rc) {
    if (rc == m_rcWindow)
        return FALSE;
    m_rcWindow = rc;
    return TRUE;
}

CSize SWindow::GetDesiredSize() {
    if (m_pBgSkin) {
        const CSize sz = m_pBgSkin->GetSkinSize();
        if (sz.cx > 0 || sz.cy > 0)
            return sz;
    }
    if (!m_strText.IsEmpty()) {
        CSize sz = MeasureTextDeterministic(m_strText, m_fonts[0].size);
        sz.cx += 2 * m_nMarginX + m_rcMargin.left + m_rcMargin.right;
        sz.cy += 2 * m_nMarginY + m_rcMargin.top + m_rcMargin.bottom;
        return sz;
    }
    return CSize();
}

CRect SWindow::GetChildrenLayoutRect() const {
    return GetClientRect();
}

void SWindow::UpdateLayout() {
    if (!m_pParent)
        return;
    if (!m_bManualPos) {
        const CRect p = m_pParent->GetChildrenLayoutRect();
        const Layout& l = m_layout;
        int x = p.left, y = p.top;
        if (l.count >= 2) {
            x = l.far[0] ? p.right + l.v[0] : p.left + l.v[0];
            y = l.far[1] ? p.bottom + l.v[1] : p.top + l.v[1];
        }
        CRect rc;
        if (l.count == 4) {
            const int r = l.far[2] ? p.right + l.v[2] : p.left + l.v[2];
            const int b = l.far[3] ? p.bottom + l.v[3] : p.top + l.v[3];
            rc = CRect(x, y, std::max(x, r), std::max(y, b));
        } else {
            CSize want;
            if (!l.hasWidth || !l.hasHeight)
                want = GetDesiredSize();
            const int w = l.hasWidth ? l.width : (want.cx > 0 ? want.cx : p.right - x);
            const int h = l.hasHeight ? l.height : (want.cy > 0 ? want.cy : p.bottom - y);
            rc = CRect(x, y, x + std::max(0, w), y + std::max(0, h));
        }
        OnRelayout(rc);
    }
    UpdateChildrenPosition();
}

void SWindow::UpdateChildrenPosition() {
    for (const auto& child : m_children)
        child->UpdateLayout();
}

bool SWindow::ParsePos(const SStringW& value, Layout* layout) {
    Layout l = *layout;
    std::vector<SStringW> parts;
    int start = 0;
    while (true) {
        const int comma = value.Find(L',', start);
        SStringW part = comma < 0 ? value.Mid(start) : value.Mid(start, comma - start);
        part.Trim();
        parts.push_back(part);
        if (comma < 0)
            break;
        start = comma + 1;
    }
    if (parts.size() != 2 && parts.size() != 4)
        return false;
    for (size_t i = 0; i < parts.size(); ++i) {
        int v = 0;
        if (!ParseIntAttr(parts[i], &v))
            return false;
        l.v[i] = v;
        l.far[i] = !parts[i].IsEmpty() && parts[i][0] == L'-';
    }
    l.count = static_cast<int>(parts.size());
    *layout = l;
    return true;
}

// --- hit test, focus, capture ---

SWindow* SWindow::SwndFromPoint(CPoint pt) {
    // A disabled window takes no input: the press falls through to what lies below.
    if (!IsVisible(FALSE) || (m_dwState & WndState_Disable) || !m_rcWindow.PtInRect(pt))
        return nullptr;
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->IsPopup())
            continue;
        if (SWindow* hit = (*it)->SwndFromPoint(pt))
            return hit;
    }
    return m_bMsgTransparent ? nullptr : this;
}

void SWindow::SetFocus() {
    if (SHostWnd* host = GetHostWnd())
        host->SetFocusWnd(this);
}

void SWindow::KillFocus() {
    SHostWnd* host = GetHostWnd();
    if (host && host->GetFocusWnd() == this)
        host->SetFocusWnd(nullptr);
}

bool SWindow::IsFocused() const {
    SHostWnd* host = GetHostWnd();
    return host && host->GetFocusWnd() == this;
}

SWindow* SWindow::GetCapture() const {
    SHostWnd* host = GetHostWnd();
    return host ? host->GetCaptureWnd() : nullptr;
}

// --- events ---

BOOL SWindow::FireEvent(EventArgs& evt) {
    if (m_evtSet.IsMuted())
        return FALSE;
    SHostWnd* host = GetHostWnd();
    if (host && host->m_bBuilding)
        return FALSE;
    m_evtSet.FireEvent(evt);
    if (evt.bubbleUp && evt.GetID() != EVT_ITEMPANEL_CLICK) {
        if (host) {
            SItemPanel* panel = nullptr;
            for (SWindow* w = m_pParent; w && !panel; w = w->m_pParent)
                panel = dynamic_cast<SItemPanel*>(w);
            if (panel) {
                EventOfPanel wrapped(panel);
                wrapped.pPanel = panel;
                wrapped.pOrgEvt = &evt;
                if (host->_HandleEvent(&wrapped))
                    ++evt.handled;
            } else if (host->_HandleEvent(&evt)) {
                ++evt.handled;
            }
        }
    }
    return evt.handled > 0;
}

BOOL SWindow::FireCommand() {
    EventCmd evt(this);
    return FireEvent(evt);
}

// --- painting ---

void SWindow::Invalidate() {
    ++m_nInvalidateCount;
    if (SHostWnd* host = GetHostWnd())
        host->OnWindowInvalidated();
}

void SWindow::InvalidateRect(const CRect&) {
    Invalidate();
}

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
        const uint32_t a = ColorAlpha(m_colorBkgnd) * m_byAlpha / 255;
        rt->FillSolidRect(rc, (m_colorBkgnd & 0x00FFFFFF) | (a << 24));
    }
    if (m_pBgSkin)
        rt->DrawSkin(m_pBgSkin, rc, GetSkinStateIndex(), m_byAlpha);
}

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

// --- input ---

void SWindow::OnLButtonDown(CPoint pt) {
    ModifyState(WndState_PushDown, 0, TRUE);
    EventLButtonDown evt(this);
    evt.pt = pt;
    FireEvent(evt);
}

void SWindow::OnLButtonUp(CPoint pt) {
    const bool wasPushed = (m_dwState & WndState_PushDown) != 0;
    ModifyState(0, WndState_PushDown, TRUE);
    EventLButtonUp evt(this);
    evt.pt = pt;
    FireEvent(evt);
    if (wasPushed && m_rcWindow.PtInRect(pt) && IsVisible(TRUE) && !IsDisabled(TRUE))
        OnClick();
}

void SWindow::OnMouseMove(CPoint pt) {
    if (GetCapture() != this)
        return;
    const bool inside = m_rcWindow.PtInRect(pt) != FALSE;
    ModifyState(inside ? WndState_Hover : 0, inside ? 0 : WndState_Hover, TRUE);
}

void SWindow::OnMouseHover() {
    ModifyState(WndState_Hover, 0, TRUE);
    EventSwndMouseHover evt(this);
    FireEvent(evt);
}

void SWindow::OnMouseLeave() {
    ModifyState(0, WndState_Hover, TRUE);
    EventSwndMouseLeave evt(this);
    FireEvent(evt);
}

void SWindow::OnChar(wchar_t) {}

bool SWindow::OnKeyDown(UINT, UINT) {
    return false;
}

void SWindow::OnSetFocus() {
    Invalidate();
}

void SWindow::OnKillFocus() {
    Invalidate();
    EventKillFocus evt(this);
    FireEvent(evt);
}

void SWindow::OnClick() {
    if (FiresCommandOnClick())
        FireCommand();
}

bool SWindow::OnAcceleratorPressed() {
    if (!IsVisible(TRUE) || IsDisabled(TRUE))
        return false;
    OnClick();
    return true;
}

// --- attributes ---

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
        const SStringW text = ResolveStringAttr(value);
        if (bLoading)
            m_strText = text;
        else
            SetWindowText(text.c_str());
    } else if (is(L"tip")) {
        m_strTip = ResolveStringAttr(value);
    } else if (is(L"pos")) {
        if (!ParsePos(value, &m_layout))
            return E_INVALIDARG;
    } else if (is(L"size")) {
        CSize sz;
        if (!ParseSizeAttr(value, &sz))
            return E_INVALIDARG;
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
        SetVisible(b, !bLoading);
    } else if (is(L"enable")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        EnableWindow(b, !bLoading);
    } else if (is(L"skin")) {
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
        const SFontDesc base = app ? app->GetUiDef().GetDefFont() : m_fonts[0];
        const SFontDesc font = ParseFontAttr(value, base);
        for (auto& f : m_fonts)
            f = font;
    } else if (is(L"fontHover") || is(L"fontPush") || is(L"fontDisable")) {
        const int i = is(L"fontHover") ? 1 : is(L"fontPush") ? 2 : 3;
        m_fonts[i] = ParseFontAttr(value, m_fonts[0]);
    } else if (is(L"align")) {
        m_uTextAlign &= ~(DT_CENTER | DT_RIGHT);
        if (value.CompareNoCase(L"center") == 0)
            m_uTextAlign |= DT_CENTER;
        else if (value.CompareNoCase(L"right") == 0)
            m_uTextAlign |= DT_RIGHT;
    } else if (is(L"valign")) {
        m_uTextAlign &= ~(DT_VCENTER | DT_BOTTOM);
        if (value.CompareNoCase(L"middle") == 0 || value.CompareNoCase(L"center") == 0)
            m_uTextAlign |= DT_VCENTER;
        else if (value.CompareNoCase(L"bottom") == 0)
            m_uTextAlign |= DT_BOTTOM;
    } else if (is(L"textMode")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        m_uTextAlign = static_cast<UINT>(n);
    } else if (is(L"margin-x") || is(L"margin-y")) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        (is(L"margin-x") ? m_nMarginX : m_nMarginY) = n;
    } else if (is(L"margin")) {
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
        m_byAlpha = static_cast<BYTE>(std::clamp(n, 0, 255));
    } else if (is(L"msgTransparent")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        m_bMsgTransparent = b;
    } else if (is(L"trackMouseEvent")) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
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
        m_uData = static_cast<ULONG_PTR>(static_cast<intptr_t>(n));
    } else if (is(L"class")) {
        // A style class: the host's own classes first, then the UI definition's.
        pugi::xml_node style;
        if (SHostWnd* host = GetHostWnd()) {
            const std::string utf8 = plat::WideToUtf8(value.str());
            style = host->m_localStyles.document_element().find_child_by_attribute("class", "name",
                                                                                   utf8.c_str());
        }
        if (!style && app)
            style = app->GetUiDef().GetStyle(value);
        if (!style)
            return S_FALSE;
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

HRESULT SWindow::OnAttribute(const SStringW& name, const SStringW&, BOOL bLoading, HRESULT hr) {
    if (bLoading || FAILED(hr))
        return hr;
    if (name.CompareNoCase(L"pos") == 0 || name.CompareNoCase(L"size") == 0 ||
        name.CompareNoCase(L"width") == 0 || name.CompareNoCase(L"height") == 0)
        UpdateLayout();
    Invalidate();
    return hr;
}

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

#include "kit/shost_wnd.h"

#include <algorithm>

#include "host/image_prep.h"
#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/scombo_view.h"
#include "kit/screen_fit.h"
#include "kit/slist_view.h"
#include "kit/sshell_notify_icon.h"
#include "loop/msg_core.h"
#include "platform/text.h"
#include "strings/utf8_text.h"

namespace SOUI {

namespace detail {

class HostTarget : public IMessageTarget {
public:
    explicit HostTarget(SHostWnd& host) : m_host(host) {}
    LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp) override {
        return m_host.HandleMessage(msg, wp, lp);
    }

private:
    SHostWnd& m_host;
};

}  // namespace detail

namespace {

bool Within(const SWindow* wnd, const SWindow* ancestor) {
    for (const SWindow* w = wnd; w; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}

}  // namespace

SHostWnd::SHostWnd(LPCWSTR layoutKey)
    : m_strLayout(layoutKey ? layoutKey : L""),
      m_target(std::make_unique<detail::HostTarget>(*this)) {
    m_localStyles.append_child("styles");
    if (SApplication* app = SApplication::getSingletonPtr())
        app->RegisterHost(this);
}

SHostWnd::~SHostWnd() {
    SApplication* app = SApplication::getSingletonPtr();
    if (m_hWnd && app)
        DestroyWindow();
    if (app)
        app->UnregisterHost(this);
}

HWND SHostWnd::Create(HWND owner, int x, int y, int cx, int cy) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return 0;
    if (m_hWnd)
        return m_hWnd;
    m_hWnd = app->GetMsgLoop().Core()->Register(m_target.get());
    m_hOwner = owner;
    m_rcScreen = CRect(x, y, x, y);
    if (SendMessage(WM_CREATE) == static_cast<LRESULT>(-1) || m_hWnd == 0) {
        DestroyWindow();
        return 0;
    }
    const int w = cx > 0 ? cx : m_szLayout.cx;
    const int h = cy > 0 ? cy : m_szLayout.cy;
    m_rcScreen = CRect(x, y, x + w, y + h);
    OnRelayout(CRect(0, 0, w, h));
    UpdateChildrenPosition();
    SendMessage(WM_SIZE, 0, MAKELPARAM(w, h));
    NotifyMoved();
    return m_hWnd;
}

bool SHostWnd::BuildFromLayout() {
    SApplication* app = SApplication::getSingletonPtr();
    pugi::xml_document doc;
    if (!app || m_strLayout.IsEmpty() || !app->LoadXmlDocment(doc, m_strLayout)) {
        if (app)
            app->GetLog().Warn(L"layout %s not found", m_strLayout.c_str());
        return false;
    }
    const pugi::xml_node top = doc.document_element();
    // The skins the build finds for windows it shows have their images decoded beside the rest
    // of the set-up.
    std::vector<SUiDef::SkinUse> skins;
    app->GetUiDef().SetSkinLog(&skins);
    struct StopLog {
        SUiDef& uidef;
        ~StopLog() { uidef.SetSkinLog(nullptr); }
    } stopLog{app->GetUiDef()};
    int n = 0;
    CSize sz;
    for (pugi::xml_attribute a : top.attributes()) {
        const std::string key = a.name();
        const SStringW value = Wide(a.value());
        bool b = false;
        if (key == "name") {
            m_strName = value;
        } else if (key == "title") {
            m_strTitle = ResolveStringAttr(value);
        } else if (key == "size") {
            if (ParseSizeAttr(value, &sz))
                m_szLayout = sz;
        } else if (key == "width" && ParseIntAttr(value, &n)) {
            m_szLayout.cx = n;
        } else if (key == "height" && ParseIntAttr(value, &n)) {
            m_szLayout.cy = n;
        } else if ((key == "appwin" || key == "appWnd" || key == "appWin") &&
                   ParseBoolAttr(value, &b)) {
            m_dwExStyle = b ? (m_dwExStyle | WS_EX_APPWINDOW) : (m_dwExStyle & ~WS_EX_APPWINDOW);
        } else if (key == "toolWindow" && ParseBoolAttr(value, &b)) {
            m_dwExStyle = b ? (m_dwExStyle | WS_EX_TOOLWINDOW) : (m_dwExStyle & ~WS_EX_TOOLWINDOW);
        } else if (key == "translucent" && ParseBoolAttr(value, &b)) {
            m_bTranslucent = b;
        } else if (key == "resizable" && ParseBoolAttr(value, &b)) {
            m_bResizable = b;
        } else {
            SetAttribute(Wide(key.c_str()), value, TRUE);  // margin, alpha, icons ...
        }
    }
    for (pugi::xml_node style : top.children("style"))
        for (pugi::xml_node cls : style.children("class"))
            m_localStyles.document_element().append_copy(cls);
    m_bBuilding = true;
    if (pugi::xml_node root = top.child("root")) {
        InitFromXml(root);
    } else {
        CreateChildren(top);
    }
    m_bBuilding = false;
    detail::PrepareSkinImages(*app, skins);
    return true;
}

BOOL SHostWnd::DestroyWindow() {
    if (!m_hWnd)
        return FALSE;
    SApplication* app = SApplication::getSingletonPtr();
    SendMessage(WM_DESTROY);
    if (app) {
        app->GetMsgLoop().KillAllTimers(m_hWnd);
        app->GetMsgLoop().Core()->Unregister(m_hWnd);
        if (app->GetActiveWindow() == m_hWnd)
            app->SetActiveWindow(0);
    }
    m_timeline.clear();
    m_timelineTimer = 0;
    m_pFocus = m_pCapture = m_pHover = nullptr;
    m_popups.clear();
    m_imeQueue.clear();
    // The controls go once no message is being handled: a handler of one of them
    // may be running now.
    while (!m_children.empty()) {
        std::unique_ptr<SWindow> child = RemoveChild(m_children.back().get());
        if (app)
            app->DeferDelete(std::move(child));
    }
    m_hWnd = 0;
    m_bVisible = false;
    m_bIconic = false;
    m_bHostEnabled = true;
    m_dwState = WndState_Normal;
    m_localStyles.reset();
    m_localStyles.append_child("styles");
    return TRUE;
}

// --- native operations ---

BOOL SHostWnd::ShowWindow(int cmd) {
    if (!m_hWnd)
        return FALSE;
    SApplication* app = SApplication::getSingletonPtr();
    const BOOL wasVisible = m_bVisible;
    auto activate = [&] {
        if (app)
            app->SetActiveWindow(m_hWnd);
    };
    switch (cmd) {
        case SW_HIDE:
            m_bVisible = false;
            if (app && app->GetActiveWindow() == m_hWnd)
                app->SetActiveWindow(0);
            break;
        case SW_SHOWNORMAL:
        case SW_RESTORE:
        case SW_SHOWMAXIMIZED:
            m_bVisible = true;
            m_bIconic = false;
            activate();
            break;
        case SW_SHOW:
            m_bVisible = true;
            activate();
            break;
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
            m_bVisible = true;
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
            m_bVisible = true;
            m_bIconic = true;
            if (app && app->GetActiveWindow() == m_hWnd)
                app->SetActiveWindow(0);
            break;
        default:
            return wasVisible;
    }
    Invalidate();
    return wasVisible;
}

CRect SHostWnd::GetScreenWorkArea() const {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app)
        return CRect();
    const SHostWnd* owner = app->GetHost(m_hOwner);
    if ((!m_bVisible || m_bIconic) && owner && owner != this && owner->IsWindowVisible() &&
        !owner->IsIconic())
        return app->GetWorkAreaNear(owner->GetWindowRect());
    return app->GetWorkAreaNear(m_rcScreen);
}

void SHostWnd::CenterWindow(HWND parent) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !m_hWnd)
        return;
    const SHostWnd* other = app->GetHost(parent ? parent : m_hOwner);
    const bool overOther = other && other != this && other->IsWindowVisible() && !other->IsIconic();
    const CRect area =
        overOther ? app->GetWorkAreaNear(other->GetWindowRect()) : GetScreenWorkArea();
    const CRect centre = overOther ? other->GetWindowRect() : area;
    const int x = centre.left + (centre.Width() - m_rcScreen.Width()) / 2;
    const int y = centre.top + (centre.Height() - m_rcScreen.Height()) / 2;
    const CRect at = FitIntoArea(CRect(CPoint(x, y), m_rcScreen.Size()), area);
    SetWindowPos(0, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SHostWnd::KeepInWorkArea() {
    if (!SApplication::getSingletonPtr() || !m_hWnd)
        return;
    const CRect area = GetScreenWorkArea();
    CRect at = FitIntoArea(m_rcScreen, area);
    if (!m_bVisible && (m_rcScreen & area).IsRectEmpty())
        at = FitIntoArea(CRect(CPoint(area.left + (area.Width() - m_rcScreen.Width()) / 2,
                                      area.top + (area.Height() - m_rcScreen.Height()) / 2),
                               m_rcScreen.Size()),
                         area);
    if (at.TopLeft() != m_rcScreen.TopLeft())
        SetWindowPos(0, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SHostWnd::KeepOwnerClear(bool offOwner) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !m_hWnd)
        return;
    SHostWnd* owner = app->GetHost(m_hOwner);
    if (!owner || owner == this || !owner->IsWindowVisible() || owner->IsIconic()) {
        KeepInWorkArea();
        return;
    }
    const CRect ownerRect = owner->GetWindowRect();
    std::vector<CRect> parts = owner->GetKeepClearParts();
    for (CRect& part : parts)
        part.OffsetRect(ownerRect.left, ownerRect.top);
    const CRect area = GetScreenWorkArea();
    std::optional<CRect> at;
    if (offOwner)
        at = FindClearPlace(m_rcScreen, {ownerRect}, area);
    if (!at)
        at = FindClearPlace(m_rcScreen, parts, area);
    if (!at) {
        KeepInWorkArea();
        return;
    }
    if (at->TopLeft() != m_rcScreen.TopLeft())
        SetWindowPos(0, at->left, at->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SHostWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!m_hWnd)
        return FALSE;
    bool moved = false;
    if (!(flags & SWP_NOMOVE) && (x != m_rcScreen.left || y != m_rcScreen.top)) {
        m_rcScreen.MoveToXY(x, y);
        moved = true;
    }
    if (!(flags & SWP_NOSIZE) && (cx != m_rcScreen.Width() || cy != m_rcScreen.Height())) {
        m_rcScreen.right = m_rcScreen.left + std::max(0, cx);
        m_rcScreen.bottom = m_rcScreen.top + std::max(0, cy);
        OnRelayout(CRect(0, 0, m_rcScreen.Width(), m_rcScreen.Height()));
        UpdateChildrenPosition();
        SendMessage(WM_SIZE, 0, MAKELPARAM(m_rcScreen.Width(), m_rcScreen.Height()));
    }
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            m_dwExStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST)
            m_dwExStyle &= ~WS_EX_TOPMOST;
    }
    if (flags & SWP_SHOWWINDOW)
        ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    if (moved)
        NotifyMoved();
    return TRUE;
}

BOOL SHostWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) {
    const BOOL ok = SetWindowPos(0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (ok && repaint)
        Invalidate();
    return ok;
}

BOOL SHostWnd::GetWindowRect(LPRECT rc) const {
    if (!rc)
        return FALSE;
    *rc = m_rcScreen;
    return m_hWnd != 0;
}

BOOL SHostWnd::ModifyStyle(DWORD remove, DWORD add) {
    m_dwStyle = (m_dwStyle & ~remove) | add;
    return TRUE;
}

BOOL SHostWnd::ModifyStyleEx(DWORD remove, DWORD add) {
    m_dwExStyle = (m_dwExStyle & ~remove) | add;
    return TRUE;
}

BOOL SHostWnd::SetForegroundWindow() {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !m_hWnd)
        return FALSE;
    app->SetActiveWindow(m_hWnd);
    return TRUE;
}

BOOL SHostWnd::BringToFront() {
    if (!SetForegroundWindow())
        return FALSE;
    ++m_nRaise;
    Invalidate();
    return TRUE;
}

BOOL SHostWnd::EnableHost(BOOL enable) {
    const BOOL was = m_bHostEnabled;
    m_bHostEnabled = enable != FALSE;
    if (!enable) {
        m_pCapture = nullptr;
        SetHover(nullptr);
    }
    return was;
}

BOOL SHostWnd::AnimateHostWindow(DWORD ms, DWORD flags) {
    if (!m_hWnd)
        return FALSE;
    m_animations.push_back(Animation{ms, flags});
    ShowWindow((flags & AW_HIDE) ? SW_HIDE : ((flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA));
    return TRUE;
}

// --- timers and messages ---

UINT_PTR SHostWnd::SetTimer(UINT_PTR id, UINT ms) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !m_hWnd)
        return 0;
    return app->GetMsgLoop().SetTimer(m_hWnd, id, ms);
}

BOOL SHostWnd::KillTimer(UINT_PTR id) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !m_hWnd)
        return FALSE;
    return app->GetMsgLoop().KillTimer(m_hWnd, id);
}

LRESULT SHostWnd::SendMessage(UINT msg, WPARAM wp, LPARAM lp) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !m_hWnd)
        return 0;
    return app->GetMsgLoop().Core()->Send(m_hWnd, msg, wp, lp);
}

BOOL SHostWnd::PostMessage(UINT msg, WPARAM wp, LPARAM lp) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !m_hWnd)
        return FALSE;
    return app->GetMsgLoop().Core()->Post(m_hWnd, msg, wp, lp);
}

BOOL SHostWnd::ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) {
    return FALSE;
}

BOOL SHostWnd::_HandleEvent(EventArgs*) {
    return FALSE;
}

void SHostWnd::OnTimer(UINT_PTR) {}

LRESULT SHostWnd::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    // Counted as message handling, so windows destroyed meanwhile outlive it.
    struct Depth {
        SMessageLoop* loop;
        explicit Depth(SMessageLoop* l) : loop(l) {
            if (loop)
                loop->EnterHandler();
        }
        ~Depth() {
            if (loop)
                loop->LeaveHandler();
        }
    } depth(SApplication::getSingletonPtr() ? &SApplication::getSingletonPtr()->GetMsgLoop()
                                            : nullptr);
    const BOOL outer = m_bMsgHandled;
    m_bMsgHandled = TRUE;
    LRESULT result = 0;
    const BOOL handled = ProcessWindowMessage(m_hWnd, msg, wp, lp, result);
    const bool done = handled && m_bMsgHandled;
    m_bMsgHandled = outer;
    if (done)
        return result;
    return HandleKitMessage(msg, wp, lp);
}

LRESULT SHostWnd::HandleKitMessage(UINT msg, WPARAM wp, LPARAM lp) {
    const CPoint pt(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
    switch (msg) {
        case WM_CREATE:
            return BuildFromLayout() ? 0 : -1;
        case WM_CLOSE:
            if (!m_strCloseCommand.IsEmpty()) {
                if (SWindow* close = FindChildByName(m_strCloseCommand))
                    close->FireCommand();
                return 0;
            }
            DestroyWindow();
            return 0;
        case WM_SYSCOMMAND:
            switch (wp & 0xFFF0) {
                case SC_MINIMIZE:
                    ShowWindow(SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    if (m_bResizable)
                        ShowWindow(SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    ShowWindow(SW_RESTORE);
                    break;
                case SC_CLOSE:
                    SendMessage(WM_CLOSE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_TIMER:
            OnTimer(wp);
            return 0;
        case WM_MOUSEMOVE:
            if (m_bHostEnabled)
                OnHostMouseMove(pt);
            return 0;
        case WM_LBUTTONDOWN:
            if (m_bHostEnabled)
                OnHostLButtonDown(pt);
            return 0;
        case WM_LBUTTONDBLCLK:
            if (m_bHostEnabled)
                OnHostLButtonDown(pt, true);
            return 0;
        case WM_LBUTTONUP:
            if (m_bHostEnabled)
                OnHostLButtonUp(pt);
            return 0;
        case WM_RBUTTONUP:
            if (m_bHostEnabled)
                if (SWindow* hit = HitTest(pt))
                    if (!hit->IsDisabled(TRUE))
                        hit->OnContextMenu(CPoint(m_rcScreen.left + pt.x, m_rcScreen.top + pt.y));
            return 0;
        case WM_MOUSELEAVE:
            OnHostMouseLeave();
            return 0;
        case WM_MOUSEWHEEL:
            // The point comes in screen coordinates.
            if (m_bHostEnabled)
                OnHostMouseWheel(CPoint(pt.x - m_rcScreen.left, pt.y - m_rcScreen.top),
                                 GET_WHEEL_DELTA_WPARAM(wp));
            return 0;
        case WM_KEYDOWN: {
            if (!m_bHostEnabled)
                return 0;
            SAccelKey key;
            key.vk = static_cast<UINT>(wp);
            key.mods =
                static_cast<UINT>(lp) & (SAccelKey::kCtrl | SAccelKey::kShift | SAccelKey::kAlt);
            // An open drop-down takes its keys before accelerators and the focus.
            if (!DispatchDropDownKey(key) && !DispatchAccelerator(key))
                OnHostKeyDown(key.vk, key.mods);
            return 0;
        }
        case WM_CHAR:
            if (m_bHostEnabled && m_pFocus && !m_pFocus->IsDisabled(TRUE))
                m_pFocus->OnChar(static_cast<wchar_t>(wp));
            return 0;
        case WM_KIT_IMECOMPOSITION: {
            auto it = std::find_if(m_imeQueue.begin(), m_imeQueue.end(),
                                   [wp](const ImeComposition& c) { return c.seq == wp; });
            if (it == m_imeQueue.end())
                return 0;
            const ImeComposition composition = *it;
            m_imeQueue.erase(m_imeQueue.begin(), it + 1);
            if (m_bHostEnabled && m_pFocus && !m_pFocus->IsDisabled(TRUE))
                m_pFocus->OnImeComposition(composition.text, composition.cursor);
            return 0;
        }
        case WM_KIT_TRAYNOTIFY:
            OnTrayNotify(static_cast<UINT>(wp), lp);
            return 0;
        case WM_KIT_TASKBARCREATED: {
            std::vector<SWindow*> stack{this};
            while (!stack.empty()) {
                SWindow* w = stack.back();
                stack.pop_back();
                if (auto* icon = dynamic_cast<SShellNotifyIcon*>(w))
                    if (icon->GetNotifyData().uID == wp)
                        icon->OnTaskbarCreated();
                for (int i = 0; i < w->GetChildrenCount(); ++i)
                    stack.push_back(w->GetChild(i));
            }
            return 0;
        }
        default:
            return 0;
    }
}

// --- input ---

SWindow* SHostWnd::HitTest(CPoint pt) {
    for (auto it = m_popups.rbegin(); it != m_popups.rend(); ++it)
        if (SWindow* hit = (*it)->SwndFromPoint(pt))
            return hit;
    return SwndFromPoint(pt);
}

void SHostWnd::SetHover(SWindow* wnd) {
    if (wnd == m_pHover)
        return;
    SWindow* old = m_pHover;
    m_pHover = wnd;
    if (old)
        old->OnMouseLeave();
    if (wnd && m_pHover == wnd)
        wnd->OnMouseHover();
}

void SHostWnd::OnHostMouseMove(CPoint pt) {
    if (m_pCapture) {
        m_pCapture->OnMouseMove(pt);
        return;
    }
    SWindow* hit = HitTest(pt);
    if (hit && hit->IsDisabled(TRUE))
        hit = nullptr;
    SetHover(hit);
    if (hit && m_pHover == hit)
        hit->OnMouseMove(pt);
}

void SHostWnd::OnHostMouseLeave() {
    if (!m_pCapture)
        SetHover(nullptr);
}

void SHostWnd::OnHostLButtonDown(CPoint pt, bool doubleClick) {
    // A press outside a drop-down closes it.
    const std::vector<SWindow*> popups = m_popups;
    for (SWindow* popup : popups)
        if (!popup->GetWindowRect().PtInRect(pt))
            if (auto* combo = dynamic_cast<SComboView*>(popup->GetParent()))
                if (!combo->GetWindowRect().PtInRect(pt))
                    combo->CloseUp();
    SWindow* hit = HitTest(pt);
    if (!hit || hit->IsDisabled(TRUE))
        return;
    SetHover(hit);
    for (SWindow* w = hit; w; w = w->GetParent())
        if (auto* panel = dynamic_cast<SItemPanel*>(w)) {
            if (auto* list = dynamic_cast<SListView*>(panel->GetParent()))
                list->OnPanelPress(panel, pt);
            break;
        }
    if (!Within(hit, this))
        return;  // the press removed the window
    m_pCapture = hit;
    if (hit->IsFocusable())
        SetFocusWnd(hit);
    if (doubleClick)
        hit->OnLButtonDblClk(pt);
    else
        hit->OnLButtonDown(pt);
}

void SHostWnd::OnHostLButtonUp(CPoint pt) {
    SWindow* target = m_pCapture;
    m_pCapture = nullptr;
    if (!target)
        return;
    target->OnLButtonUp(pt);
    const std::vector<SWindow*> popups = m_popups;
    for (SWindow* popup : popups)
        if (auto* combo = dynamic_cast<SComboView*>(popup->GetParent()))
            if (combo->m_bCloseOnRelease)
                combo->CloseUp();
    if (m_hWnd) {
        SWindow* hit = HitTest(pt);
        SetHover(hit && !hit->IsDisabled(TRUE) ? hit : nullptr);
    }
}

void SHostWnd::OnHostMouseWheel(CPoint pt, int delta) {
    // The innermost list under the mouse that scrolls takes the wheel.
    for (SWindow* w = HitTest(pt); w; w = w->GetParent())
        if (auto* list = dynamic_cast<SListView*>(w))
            if (!list->IsDisabled(TRUE) && list->OnMouseWheel(delta))
                return;
}

bool SHostWnd::DispatchDropDownKey(const SAccelKey& key) {
    if (m_popups.empty())
        return false;
    auto* combo = dynamic_cast<SComboView*>(m_popups.back()->GetParent());
    return combo && combo->DropDownKey(key.vk, key.mods);
}

bool SHostWnd::DispatchAccelerator(const SAccelKey& key) {
    SApplication* app = SApplication::getSingletonPtr();
    if (key.IsEmpty() || !app || app->GetActiveWindow() != m_hWnd)
        return false;
    std::vector<SWindow*> order;
    std::vector<SWindow*> stack{this};
    while (!stack.empty()) {
        SWindow* w = stack.back();
        stack.pop_back();
        order.push_back(w);
        for (int i = w->GetChildrenCount() - 1; i >= 0; --i)
            stack.push_back(w->GetChild(i));
    }
    for (SWindow* w : order)
        if (!w->GetAccel().IsEmpty() && w->GetAccel() == key && w->OnAcceleratorPressed())
            return true;
    return false;
}

bool SHostWnd::OnHostKeyDown(UINT vk, UINT mods) {
    if (m_pFocus && !m_pFocus->IsDisabled(TRUE) && m_pFocus->OnKeyDown(vk, mods))
        return true;
    if (vk == VK_TAB) {
        // The next visible, enabled, focusable window in tree order.
        std::vector<SWindow*> order;
        std::vector<SWindow*> stack{this};
        while (!stack.empty()) {
            SWindow* w = stack.back();
            stack.pop_back();
            if (w->IsFocusable() && w->IsVisible(TRUE) && !w->IsDisabled(TRUE))
                order.push_back(w);
            for (int i = w->GetChildrenCount() - 1; i >= 0; --i)
                stack.push_back(w->GetChild(i));
        }
        if (order.empty())
            return false;
        auto it = std::find(order.begin(), order.end(), m_pFocus);
        if (mods & SAccelKey::kShift)
            SetFocusWnd(it == order.end() || it == order.begin() ? order.back() : *(it - 1));
        else
            SetFocusWnd(it == order.end() || it + 1 == order.end() ? order.front() : *(it + 1));
        return true;
    }
    return false;
}

void SHostWnd::PostImeComposition(const SStringW& text, int cursor) {
    m_imeQueue.push_back(ImeComposition{++m_imeSeq, text, cursor});
    if (!PostMessage(WM_KIT_IMECOMPOSITION, m_imeSeq, 0))
        m_imeQueue.pop_back();
}

CRect SHostWnd::GetImeCaretRect() const {
    return m_pFocus && !m_pFocus->IsDisabled(TRUE) ? m_pFocus->GetImeCaretRect() : CRect();
}

void SHostWnd::SetFocusWnd(SWindow* wnd) {
    if (wnd == m_pFocus)
        return;
    SWindow* old = m_pFocus;
    m_pFocus = wnd;
    if (old)
        old->OnKillFocus();
    if (wnd && m_pFocus == wnd)
        wnd->OnSetFocus();
}

void SHostWnd::AddPopup(SWindow* popup) {
    if (std::find(m_popups.begin(), m_popups.end(), popup) == m_popups.end())
        m_popups.push_back(popup);
}

void SHostWnd::RemovePopup(SWindow* popup) {
    m_popups.erase(std::remove(m_popups.begin(), m_popups.end(), popup), m_popups.end());
}

void SHostWnd::OnWindowRemoved(SWindow* wnd) {
    if (Within(m_pFocus, wnd))
        m_pFocus = nullptr;
    if (Within(m_pCapture, wnd))
        m_pCapture = nullptr;
    if (Within(m_pHover, wnd))
        m_pHover = nullptr;
    m_popups.erase(std::remove_if(m_popups.begin(), m_popups.end(),
                                  [wnd](SWindow* p) { return Within(p, wnd); }),
                   m_popups.end());
}

void SHostWnd::OnTrayNotify(UINT id, LPARAM mouseMsg) {
    std::vector<SWindow*> stack{this};
    while (!stack.empty()) {
        SWindow* w = stack.back();
        stack.pop_back();
        if (auto* icon = dynamic_cast<SShellNotifyIcon*>(w)) {
            if (icon->GetNotifyData().uID == id) {
                if (mouseMsg == WM_RBUTTONDOWN)
                    icon->OnTrayRButtonDown();
                else if (mouseMsg == WM_LBUTTONDOWN)
                    icon->OnTrayLButtonDown();
                return;
            }
        }
        for (int i = 0; i < w->GetChildrenCount(); ++i)
            stack.push_back(w->GetChild(i));
    }
}

// --- timeline ---

bool SHostWnd::RegisterTimelineHandler(ITimelineHandler* handler) {
    if (!handler || std::find(m_timeline.begin(), m_timeline.end(), handler) != m_timeline.end())
        return false;
    m_timeline.push_back(handler);
    SApplication* app = SApplication::getSingletonPtr();
    if (!m_timelineTimer && app && m_hWnd)
        m_timelineTimer = app->GetMsgLoop().SetKitTimer(m_hWnd, 10, [this] { OnTimelineTick(); });
    return true;
}

bool SHostWnd::UnregisterTimelineHandler(ITimelineHandler* handler) {
    auto it = std::find(m_timeline.begin(), m_timeline.end(), handler);
    if (it == m_timeline.end())
        return false;
    m_timeline.erase(it);
    if (m_timeline.empty() && m_timelineTimer) {
        if (SApplication* app = SApplication::getSingletonPtr())
            app->GetMsgLoop().KillKitTimer(m_hWnd, m_timelineTimer);
        m_timelineTimer = 0;
    }
    return true;
}

void SHostWnd::OnTimelineTick() {
    const std::vector<ITimelineHandler*> handlers = m_timeline;
    for (ITimelineHandler* h : handlers)
        if (std::find(m_timeline.begin(), m_timeline.end(), h) != m_timeline.end())
            h->OnNextFrame();
}

void SHostWnd::NotifyMoved() {
    SendMessage(WM_MOVE, 0, MAKELPARAM(m_rcScreen.left, m_rcScreen.top));
}

bool SHostWnd::OnCreateChildElement(pugi::xml_node child) {
    return std::string(child.name()) == "style";
}

void SHostWnd::Render(IRenderTarget& rt) {
    rt.Clear(0);
    PaintTree(rt);
    for (SWindow* popup : m_popups) {
        if (popup->IsVisible(FALSE))
            PaintPopupShadow(rt, popup->GetWindowRect());
        popup->PaintTree(rt);
    }
}

void SHostWnd::PaintPopupShadow(IRenderTarget& rt, const CRect& rc) {
    // A soft edge on the left, the right and below, fading out over three pixels.
    static constexpr Color kShade[] = {0x24000000u, 0x14000000u, 0x08000000u};
    for (int i = 0; i < 3; ++i) {
        const int d = i + 1;
        rt.FillSolidRect(CRect(rc.left - d, rc.top + d, rc.left - i, rc.bottom + i), kShade[i]);
        rt.FillSolidRect(CRect(rc.right + i, rc.top + d, rc.right + d, rc.bottom + i), kShade[i]);
        rt.FillSolidRect(CRect(rc.left - i, rc.bottom + i, rc.right + i, rc.bottom + d), kShade[i]);
    }
}

}  // namespace SOUI

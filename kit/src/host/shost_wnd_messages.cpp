// SHostWnd: timers, messages and the kit's message map, tray notifications, the timeline.

#include "kit/shost_wnd.h"

#include <algorithm>

#include "kit/sapplication.h"
#include "kit/sshell_notify_icon.h"
#include "loop/msg_core.h"

namespace SOUI {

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

// Sends and posts go through the message core and return 0 or FALSE before Create or after
// DestroyWindow.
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

// The default map handles nothing, so every message reaches HandleKitMessage.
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
        // Its destructor leaves the handler on every way out, including an exception.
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
    // Saved and restored so a message sent from inside a handler does not overwrite the outer
    // flag. A map entry that sets it to FALSE lets the message also fall through to
    // HandleKitMessage.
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
            // -1 makes Create undo the window.
            return BuildFromLayout() ? 0 : -1;
        case WM_CLOSE:
            // With a close command set, WM_CLOSE fires the named child's command instead of
            // destroying the window; if no child has that name, nothing happens.
            if (!m_strCloseCommand.IsEmpty()) {
                if (SWindow* close = FindChildByName(m_strCloseCommand))
                    close->FireCommand();
                return 0;
            }
            DestroyWindow();
            return 0;
        case WM_SYSCOMMAND:
            // The low four bits of an SC_ code are reserved by Windows, so they are masked off
            // before comparing.
            switch (wp & 0xFFF0) {
                case SC_MINIMIZE:
                    ShowWindow(SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    // A window that is not resizable ignores maximize.
                    if (m_bResizable)
                        ShowWindow(SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    ShowWindow(SW_RESTORE);
                    break;
                case SC_CLOSE:
                    // A window disabled under a modal dialog has no working close button.
                    if (m_bHostEnabled)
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
            // While the host is disabled, mouse input is dropped; WM_MOUSELEAVE is still handled
            // so the hover state can clear.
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
            // The modifiers arrive in lParam, masked to the three SAccelKey flags.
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
            // Matched by sequence number. Entries queued before the match are erased with it: with
            // 3, 4 and 5 queued, the message for 4 delivers 4 and leaves only 5. A message whose
            // entry is already gone is ignored.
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
                // The walk goes on after a match, so every icon with this id is told, unlike
                // OnTrayNotify, which stops at the first.
                if (auto* icon = dynamic_cast<SShellNotifyIcon*>(w))
                    if (icon->GetNotifyData().uID == wp)
                        icon->OnTaskbarCreated();
                // Children are pushed in forward order, so siblings are visited last to first.
                for (int i = 0; i < w->GetChildrenCount(); ++i)
                    stack.push_back(w->GetChild(i));
            }
            return 0;
        }
        default:
            return 0;
    }
}

void SHostWnd::OnTrayNotify(UINT id, LPARAM mouseMsg) {
    std::vector<SWindow*> stack{this};
    while (!stack.empty()) {
        SWindow* w = stack.back();
        stack.pop_back();
        if (auto* icon = dynamic_cast<SShellNotifyIcon*>(w)) {
            if (icon->GetNotifyData().uID == id) {
                // Other mouse messages for the matching icon are ignored, but they still end the
                // search.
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
    // The timer stops when the last handler leaves.
    if (m_timeline.empty() && m_timelineTimer) {
        if (SApplication* app = SApplication::getSingletonPtr())
            app->GetMsgLoop().KillKitTimer(m_hWnd, m_timelineTimer);
        m_timelineTimer = 0;
    }
    return true;
}

void SHostWnd::OnTimelineTick() {
    // The handlers are iterated from a copy: one unregistered by an earlier handler in this tick
    // is skipped, and one added during the tick first runs on the next.
    const std::vector<ITimelineHandler*> handlers = m_timeline;
    for (ITimelineHandler* h : handlers)
        if (std::find(m_timeline.begin(), m_timeline.end(), h) != m_timeline.end())
            h->OnNextFrame();
}

}  // namespace SOUI

// SWindow: visibility, enable and check state, the text, and the events a window fires.

#include "kit/swindow.h"

#include "kit/shost_wnd.h"
#include "kit/slist_view.h"

namespace SOUI {

// With checkParent FALSE only this window's flag counts; with TRUE any hidden ancestor makes it
// invisible.
BOOL SWindow::IsVisible(BOOL checkParent) const {
    for (const SWindow* w = this; w; w = w->m_pParent) {
        if (w->m_dwState & WndState_Invisible)
            return FALSE;
        if (!checkParent)
            break;
    }
    return TRUE;
}

// When the hidden window or any window below it holds the focus, the host's focus is cleared
// before the state changes.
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

// Returns the old state. With no change there is no callback, event or invalidation. While
// loading, OnStateChanged still runs, but no event is fired and nothing is invalidated.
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

// Nothing fires while the event set is muted or the host is building. A bubbling event other than
// a panel click goes on to the host, wrapped as EventOfPanel when an SItemPanel lies above. The
// result is true only when some handler counted the event as handled.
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

}  // namespace SOUI

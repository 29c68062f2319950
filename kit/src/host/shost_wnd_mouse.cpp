// SHostWnd: the mouse: hit test, hover, capture, clicks, the wheel and the drop-downs.

#include "kit/shost_wnd.h"

#include <algorithm>

#include "kit/scombo_view.h"
#include "kit/slist_view.h"

namespace SOUI {

namespace {

// A window counts as within itself. The walk follows GetParent up to the root, and a null wnd
// gives false.
bool Within(const SWindow* wnd, const SWindow* ancestor) {
    for (const SWindow* w = wnd; w; w = w->GetParent())
        if (w == ancestor)
            return true;
    return false;
}

}  // namespace

// Drop-downs are searched from the last added back to the first, then the host's own tree.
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
    // The leave handler may change the hover itself, so the new window is told it is hovered only
    // if it still is.
    if (wnd && m_pHover == wnd)
        wnd->OnMouseHover();
}

void SHostWnd::OnHostMouseMove(CPoint pt) {
    // While a window holds capture it gets every move wherever the mouse is, and the hover stays
    // as it was until release.
    if (m_pCapture) {
        m_pCapture->OnMouseMove(pt);
        return;
    }
    SWindow* hit = HitTest(pt);
    // A disabled window under the mouse counts as none, so the current hover is left.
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
    // Looping over a copy keeps the loop valid if closing a drop-down changes m_popups. A press
    // closes a drop-down only when it misses both the drop-down and its combo.
    for (SWindow* popup : popups)
        if (!popup->GetWindowRect().PtInRect(pt))
            if (auto* combo = dynamic_cast<SComboView*>(popup->GetParent()))
                if (!combo->GetWindowRect().PtInRect(pt))
                    combo->CloseUp();
    SWindow* hit = HitTest(pt);
    if (!hit || hit->IsDisabled(TRUE))
        return;
    SetHover(hit);
    // Only the nearest SItemPanel above the hit window is told, and only if its parent is a list.
    for (SWindow* w = hit; w; w = w->GetParent())
        if (auto* panel = dynamic_cast<SItemPanel*>(w)) {
            if (auto* list = dynamic_cast<SListView*>(panel->GetParent()))
                list->OnPanelPress(panel, pt);
            break;
        }
    if (!Within(hit, this))
        return;  // the press removed the window
    // Capture is taken before the down handler runs, so the release goes to this window even if
    // the mouse has left it.
    m_pCapture = hit;
    if (hit->IsFocusable())
        SetFocusWnd(hit);
    if (doubleClick)
        hit->OnLButtonDblClk(pt);
    else
        hit->OnLButtonDown(pt);
}

void SHostWnd::OnHostLButtonUp(CPoint pt) {
    // Capture is cleared before the up handler runs, so moves during or after it go through hit
    // testing again.
    SWindow* target = m_pCapture;
    m_pCapture = nullptr;
    if (!target)
        return;
    target->OnLButtonUp(pt);
    const std::vector<SWindow*> popups = m_popups;
    // After the release, drop-downs whose combo asks to close on release are shut, again looping
    // over a copy.
    for (SWindow* popup : popups)
        if (auto* combo = dynamic_cast<SComboView*>(popup->GetParent()))
            if (combo->m_bCloseOnRelease)
                combo->CloseUp();
    // The hover stayed frozen during capture, so it is recomputed at the release point, but only
    // while the host has a native window.
    if (m_hWnd) {
        SWindow* hit = HitTest(pt);
        SetHover(hit && !hit->IsDisabled(TRUE) ? hit : nullptr);
    }
}

// The walk goes up from the hit window. A disabled list, or one whose OnMouseWheel returns false,
// passes the wheel up; with no list, the wheel is dropped.
void SHostWnd::OnHostMouseWheel(CPoint pt, int delta) {
    // The innermost list under the mouse that scrolls takes the wheel.
    for (SWindow* w = HitTest(pt); w; w = w->GetParent())
        if (auto* list = dynamic_cast<SListView*>(w))
            if (!list->IsDisabled(TRUE) && list->OnMouseWheel(delta))
                return;
}

// A drop-down already listed is not added again. The list order is the order used for hit testing
// and painting.
void SHostWnd::AddPopup(SWindow* popup) {
    if (std::find(m_popups.begin(), m_popups.end(), popup) == m_popups.end())
        m_popups.push_back(popup);
}

void SHostWnd::RemovePopup(SWindow* popup) {
    m_popups.erase(std::remove(m_popups.begin(), m_popups.end(), popup), m_popups.end());
}

// A pointer is dropped when it is the removed window or any window below it; a null pointer is
// left alone.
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

}  // namespace SOUI

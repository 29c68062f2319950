/*
 * Reports which tab header is under the mouse and fades the "anihover" skin in over it and out of
 * the others. Mouse moves feed TrackHover, which fires hover and leave events on a change and
 * registers the control with the host's timeline. OnNextFrame then moves each header's frame one
 * step every kTicksPerStep ticks and unregisters once nothing moves, and DrawItem overlays each
 * header's current frame.
 */
#include "ui/shell/controls/gs_tab_ctrl.h"

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/sevents.h"
#include "kit/shost_wnd.h"

using namespace SOUI;

// The host holds this handler while animating, so it is removed before the control goes.
GSTabCtrl::~GSTabCtrl() {
    if (SHostWnd* host = GetHostWnd())
        host->UnregisterTimelineHandler(this);
}

void GSTabCtrl::OnMouseMove(CPoint pt) {
    SWindow::OnMouseMove(pt);
    TrackHover(pt);
}

void GSTabCtrl::OnMouseLeave() {
    SWindow::OnMouseLeave();
    // With the point (-1,-1) no ordinary header rect matches, so the hover clears and a leave
    // event fires.
    TrackHover(CPoint(-1, -1));
}

void GSTabCtrl::TrackHover(CPoint pt) {
    const int old = m_nHoverTabItem;
    m_nHoverTabItem = -1;
    CRect rc;
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItemRect(i, rc) && rc.PtInRect(pt)) {
            m_nHoverTabItem = i;
            break;
        }
    // Events and repaints happen only on a change, so moving within one header costs nothing more.
    if (m_nHoverTabItem == old)
        return;
    if (old != -1) {
        if (old != m_nCurrentPage && GetItemRect(old, rc))
            InvalidateRect(rc);
        EventTabItemLeave evt(this);
        evt.iLeave = old;
        FireEvent(evt);
    }
    if (m_nHoverTabItem != -1) {
        if (m_nHoverTabItem != m_nCurrentPage && GetItemRect(m_nHoverTabItem, rc))
            InvalidateRect(rc);
        EventTabItemHover evt(this);
        evt.iHover = m_nHoverTabItem;
        FireEvent(evt);
    }
    // Registering on each hover change restarts the animation, and OnNextFrame unregisters once
    // every frame settles.
    if (m_pSkinHover)
        if (SHostWnd* host = GetHostWnd())
            host->RegisterTimelineHandler(this);
}

void GSTabCtrl::OnNextFrame() {
    // Headers added after the first tick get a resting frame.
    if (m_itemFrames.size() < static_cast<size_t>(GetItemCount()))
        m_itemFrames.resize(static_cast<size_t>(GetItemCount()), 0);
    // Example: with a four-state hover skin, a newly hovered header climbs from 0 to 3 in 15
    // ticks, and the header just left falls back to 0 at the same pace.
    if (++m_nTickCount < kTicksPerStep)
        return;
    m_nTickCount = 0;
    const int last = m_pSkinHover ? m_pSkinHover->GetStates() - 1 : 0;
    bool changed = false;
    for (size_t i = 0; i < m_itemFrames.size(); ++i) {
        int& frame = m_itemFrames[i];
        if (static_cast<int>(i) == m_nHoverTabItem) {
            if (frame < last) {
                ++frame;
                changed = true;
            }
        } else if (frame > 0) {
            --frame;
            changed = true;
        }
    }
    if (changed)
        Invalidate();
    else if (SHostWnd* host = GetHostWnd())
        host->UnregisterTimelineHandler(this);
}

void GSTabCtrl::DrawItem(IRenderTarget* rt, const CRect& rc, int index, DWORD state) {
    if (m_nShowName) {
        STabCtrl::DrawItem(rt, rc, index, state);
    } else {
        if (m_pSkinTab)
            rt->DrawSkin(m_pSkinTab, rc, static_cast<int>(state), m_byAlpha);
        if (m_pSkinIcon) {
            const STabPage* page = GetItem(index);
            // A page without its own icon index uses its position. The icon skin holds one row of
            // GetItemCount() frames per state, so with 3 tabs, icon 1 in state 2 draws frame 7.
            const int icon = page && page->GetIconIndex() >= 0 ? page->GetIconIndex() : index;
            const CSize sz = m_pSkinIcon->GetSkinSize();
            const CRect rcIcon(rc.left + m_ptIcon.x, rc.top + m_ptIcon.y,
                               rc.left + m_ptIcon.x + sz.cx, rc.top + m_ptIcon.y + sz.cy);
            rt->DrawSkin(m_pSkinIcon, rcIcon, icon + GetItemCount() * static_cast<int>(state),
                         m_byAlpha);
        }
    }
    // The overlay is skipped until OnNextFrame has sized m_itemFrames to cover this header.
    if (m_pSkinHover && !rc.IsRectEmpty() && static_cast<size_t>(index) < m_itemFrames.size())
        rt->DrawSkin(m_pSkinHover, rc, m_itemFrames[static_cast<size_t>(index)], m_byAlpha);
}

HRESULT GSTabCtrl::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name.CompareNoCase(L"anihover") == 0) {
        SApplication* app = SApplication::getSingletonPtr();
        m_pSkinHover = app && !value.IsEmpty() ? app->GetSkin(value) : nullptr;
        return OnAttribute(name, value, bLoading, S_OK);
    }
    if (name.CompareNoCase(L"tab_show_name") == 0) {
        int v = 0;
        // A value that does not parse is refused, and m_nShowName keeps its old value.
        if (!ParseIntAttr(value, &v))
            return E_INVALIDARG;
        m_nShowName = v;
        if (!bLoading)
            Invalidate();
        return OnAttribute(name, value, bLoading, S_OK);
    }
    return STabCtrl::SetAttributeW(name, value, bLoading);
}

// SHostWnd: placement within the screen's work area and beside the owner.

#include "kit/shost_wnd.h"

#include <optional>

#include "kit/sapplication.h"
#include "kit/screen_fit.h"

namespace SOUI {

// Returns an empty rect without an app. While this window is hidden or minimized, a visible,
// non-minimized owner decides the work area, so a window not yet shown is placed on its owner's
// work area.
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
    // A parent of 0 falls back to the owner.
    const SHostWnd* other = app->GetHost(parent ? parent : m_hOwner);
    const bool overOther = other && other != this && other->IsWindowVisible() && !other->IsIconic();
    const CRect area =
        overOther ? app->GetWorkAreaNear(other->GetWindowRect()) : GetScreenWorkArea();
    const CRect centre = overOther ? other->GetWindowRect() : area;
    // Example: centring a 200-wide window over a rect spanning 100 to 900 gives x = 100 + (800 -
    // 200) / 2 = 400. FitIntoArea then keeps the result within the work area.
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
    // A hidden window lying wholly outside the area is centred in it rather than only fitted.
    if (!m_bVisible && (m_rcScreen & area).IsRectEmpty())
        at = FitIntoArea(CRect(CPoint(area.left + (area.Width() - m_rcScreen.Width()) / 2,
                                      area.top + (area.Height() - m_rcScreen.Height()) / 2),
                               m_rcScreen.Size()),
                         area);
    // The window moves only on a real change, so no needless WM_MOVE is sent.
    if (at.TopLeft() != m_rcScreen.TopLeft())
        SetWindowPos(0, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SHostWnd::KeepOwnerClear(bool offOwner) {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app || !m_hWnd)
        return;
    SHostWnd* owner = app->GetHost(m_hOwner);
    // Without a usable owner, the window is only kept in the work area.
    if (!owner || owner == this || !owner->IsWindowVisible() || owner->IsIconic()) {
        KeepInWorkArea();
        return;
    }
    const CRect ownerRect = owner->GetWindowRect();
    std::vector<CRect> parts = owner->GetKeepClearParts();
    // The keep-clear parts are relative to the owner's window, so they are shifted into screen
    // coordinates.
    for (CRect& part : parts)
        part.OffsetRect(ownerRect.left, ownerRect.top);
    const CRect area = GetScreenWorkArea();
    std::optional<CRect> at;
    // With offOwner, the whole owner rect is avoided first; failing that, only its keep-clear
    // parts. If both fail, the window is just fitted into the work area.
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

}  // namespace SOUI

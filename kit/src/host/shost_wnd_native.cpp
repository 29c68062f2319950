// SHostWnd: the native window's operations: show, move, styles, activation.

#include "kit/shost_wnd.h"

#include <algorithm>

#include "host/image_prep.h"
#include "kit/sapplication.h"

namespace SOUI {

// Returns the visibility before the call. An unknown command changes nothing and skips the
// repaint.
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
            // Hiding the active window leaves no window active.
            if (app && app->GetActiveWindow() == m_hWnd)
                app->SetActiveWindow(0);
            break;
        // These commands also end a minimized state; plain SW_SHOW keeps it.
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
        // Shown, but left without activation.
        case SW_SHOWNA:
        case SW_SHOWNOACTIVATE:
            m_bVisible = true;
            break;
        // A minimized window stays visible but iconic and gives up activation.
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
    // The images the build found are decoded beside what comes before the window's first
    // paint; those of a window hidden before it first shows wait until it shows. Later shows
    // decode what they draw as they paint.
    if (app && !m_bVisible) {
        // Hiding cancels the window's background work. The flag makes the next hidden-to-shown
        // change decode m_shownImages in the background, and every such change empties that list.
        app->CancelBackground(this);
        m_bImagesWithdrawn = true;
    } else if (app && !wasVisible) {
        if (m_bImagesWithdrawn)
            detail::DecodeInBackground(*app, this, m_shownImages);
        m_shownImages.clear();
    }
    Invalidate();
    return wasVisible;
}

BOOL SHostWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!m_hWnd)
        return FALSE;
    bool moved = false;
    // The position is recorded only when it actually changes, so a no-op sends no WM_MOVE.
    if (!(flags & SWP_NOMOVE) && (x != m_rcScreen.left || y != m_rcScreen.top)) {
        m_rcScreen.MoveToXY(x, y);
        moved = true;
    }
    // Negative sizes clamp to 0, so a cx of -5 gives width 0. Layout and children are updated
    // before WM_SIZE, so its handlers see the new layout.
    if (!(flags & SWP_NOSIZE) && (cx != m_rcScreen.Width() || cy != m_rcScreen.Height())) {
        m_rcScreen.right = m_rcScreen.left + std::max(0, cx);
        m_rcScreen.bottom = m_rcScreen.top + std::max(0, cy);
        OnRelayout(CRect(0, 0, m_rcScreen.Width(), m_rcScreen.Height()));
        UpdateChildrenPosition();
        SendMessage(WM_SIZE, 0, MAKELPARAM(m_rcScreen.Width(), m_rcScreen.Height()));
    }
    // Only HWND_TOPMOST and HWND_NOTOPMOST change anything; other insert-after values are ignored.
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST)
            m_dwExStyle |= WS_EX_TOPMOST;
        else if (insertAfter == HWND_NOTOPMOST)
            m_dwExStyle &= ~WS_EX_TOPMOST;
    }
    // SWP_NOACTIVATE turns the show into SW_SHOWNA. When both the show and hide flags are set,
    // show wins.
    if (flags & SWP_SHOWWINDOW)
        ShowWindow((flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    // WM_MOVE comes last, after the resize and any show or hide.
    if (moved)
        NotifyMoved();
    return TRUE;
}

BOOL SHostWnd::MoveWindow(int x, int y, int cx, int cy, BOOL repaint) {
    // Never changes z-order or activation; returns FALSE only when there is no native window.
    const BOOL ok = SetWindowPos(0, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    if (ok && repaint)
        Invalidate();
    return ok;
}

// The rectangle is copied even without a native window, but FALSE is then returned.
BOOL SHostWnd::GetWindowRect(LPRECT rc) const {
    if (!rc)
        return FALSE;
    *rc = m_rcScreen;
    return m_hWnd != 0;
}

BOOL SHostWnd::ModifyStyle(DWORD remove, DWORD add) {
    // Bits are removed before bits are added, so a bit in both sets ends up set.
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

// Each successful raise bumps m_nRaise and forces a repaint. It fails, like SetForegroundWindow,
// without an app or a window.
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
    // Disabling drops capture and hover. The previous enabled state is returned.
    if (!enable) {
        m_pCapture = nullptr;
        SetHover(nullptr);
    }
    return was;
}

BOOL SHostWnd::AnimateHostWindow(DWORD ms, DWORD flags) {
    if (!m_hWnd)
        return FALSE;
    // The animation is only recorded. AW_HIDE takes precedence over AW_ACTIVATE, and with neither
    // flag the window shows without activation.
    m_animations.push_back(Animation{ms, flags});
    ShowWindow((flags & AW_HIDE) ? SW_HIDE : ((flags & AW_ACTIVATE) ? SW_SHOW : SW_SHOWNA));
    return TRUE;
}

void SHostWnd::NotifyMoved() {
    // The new top-left travels in lParam, with x in the low word and y in the high word.
    SendMessage(WM_MOVE, 0, MAKELPARAM(m_rcScreen.left, m_rcScreen.top));
}

}  // namespace SOUI

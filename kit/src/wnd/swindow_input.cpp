// SWindow: hit test, focus and capture, and the input the host hands on.

#include "kit/swindow.h"

#include "kit/shost_wnd.h"

namespace SOUI {

SWindow* SWindow::SwndFromPoint(CPoint pt) {
    // A disabled window takes no input: the press falls through to what lies below.
    if (!IsVisible(FALSE) || (m_dwState & WndState_Disable) || !m_rcWindow.PtInRect(pt))
        return nullptr;
    // The last child is tried first, because PaintTree paints later children over earlier ones;
    // popups are skipped.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        if ((*it)->IsPopup())
            continue;
        if (SWindow* hit = (*it)->SwndFromPoint(pt))
            return hit;
    }
    // A message-transparent window never takes the hit itself, but its children still can.
    return m_bMsgTransparent ? nullptr : this;
}

// Without a host this call does nothing.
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
    // A click needs a press on this window, a release inside its rect, and no hidden or disabled
    // window on the way up to the root.
    if (wasPushed && m_rcWindow.PtInRect(pt) && IsVisible(TRUE) && !IsDisabled(TRUE))
        OnClick();
}

void SWindow::OnMouseMove(CPoint pt) {
    // Hover is tracked here only while this window holds the capture; otherwise OnMouseHover and
    // OnMouseLeave set it.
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

// Returning false reports the key as not handled.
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

// Returns true only when the click was run.
bool SWindow::OnAcceleratorPressed() {
    if (!IsVisible(TRUE) || IsDisabled(TRUE))
        return false;
    OnClick();
    return true;
}

}  // namespace SOUI

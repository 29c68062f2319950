/*
 * Animates the skin frame by frame: a hover enter in OnStateChanged registers the button with the
 * host's timeline and steps forward, and a leave steps back. Each OnNextFrame counts ticks and
 * moves one frame every third tick until it reaches an end, then unregisters. OnPaint chooses the
 * frame from the state and the animation, and the destructor unregisters so the host stops calling
 * the button.
 */
#include "ui/shell/controls/gs_anim_button.h"

#include <algorithm>

#include "kit/shost_wnd.h"

using namespace SOUI;

namespace {
// The frame moves once every three host ticks.
constexpr int kTicksPerStep = 3;
}

GSAnimButton::GSAnimButton() {
    m_bAnimate = true;
    m_bDrawFocusRect = false;
}

GSAnimButton::~GSAnimButton() {
    StopAnimation();
}

void GSAnimButton::OnPaint(IRenderTarget* rt) {
    if (!m_pBgSkin)
        return;
    const CRect rc = GetClientRect();
    const DWORD state = GetState();
    if (!m_bAnimate) {
        rt->DrawSkin(m_pBgSkin, rc, GetSkinStateIndex(), m_byAlpha);
    } else if ((state & WndState_Hover) || m_nDirection != 0) {
        // While hovered or still stepping back, the animated frame is drawn with the skin's own
        // alpha.
        rt->DrawSkin(m_pBgSkin, rc, m_nFrame, m_pBgSkin->GetAlpha());
    } else if (IsDisabled(TRUE) || (state & (WndState_PushDown | WndState_Check))) {
        // Disabled, pushed or checked draws the skin's last frame.
        rt->DrawSkin(m_pBgSkin, rc, m_pBgSkin->GetStates() - 1, m_byAlpha);
    } else {
        rt->DrawSkin(m_pBgSkin, rc, 0, m_byAlpha);
    }
    const SStringW text = GetWindowText();
    if (!text.IsEmpty()) {
        CRect rcText = rc;
        rcText.DeflateRect(m_nMarginX, m_nMarginY);
        BeforePaint(rt);
        rt->DrawText(text, rcText, m_uTextAlign);
        AfterPaint(rt);
    }
}

void GSAnimButton::OnStateChanged(DWORD oldState, DWORD newState) {
    SButton::OnStateChanged(oldState, newState);
    // No animation starts while this button holds the mouse capture, for example while it is being
    // pressed.
    if (GetCapture() == this || !m_bAnimate)
        return;
    if (oldState == WndState_Normal && newState == WndState_Hover) {
        // Unregisters first, so a re-enter during a backward step registers only once and carries
        // on forward from the current frame.
        StopAnimation();
        StartAnimation(+1);
    } else if (oldState == WndState_Hover && newState == WndState_Normal) {
        StartAnimation(-1);
    }
}

void GSAnimButton::StartAnimation(int direction) {
    m_nDirection = direction;
    if (SHostWnd* host = GetHostWnd())
        host->RegisterTimelineHandler(this);
}

void GSAnimButton::StopAnimation() {
    if (SHostWnd* host = GetHostWnd())
        host->UnregisterTimelineHandler(this);
    m_nDirection = 0;
}

void GSAnimButton::OnNextFrame() {
    // Returns early until the third tick arrives.
    if (++m_nTickCount < kTicksPerStep)
        return;
    const int states = m_pBgSkin ? m_pBgSkin->GetStates() : 1;
    // A leave before the first step would otherwise reach frame -1.
    m_nFrame = std::clamp(m_nFrame + m_nDirection, 0, std::max(0, states - 1));
    m_nTickCount = 0;
    Invalidate();
    // Forward stepping stops two frames short of the end: with 5 states the frames go 1, 2, 3 and
    // stop, leaving frame 4 for disabled or pushed; backward stepping stops at 0.
    if ((m_nDirection > 0 && m_nFrame >= states - 2) || (m_nDirection < 0 && m_nFrame <= 0))
        StopAnimation();
}

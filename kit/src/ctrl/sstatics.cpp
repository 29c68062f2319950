/*
 * Holds the simple controls: a caption that drags its host window, a static text, an image view, a
 * progress bar and a GIF player. The image, progress and GIF controls draw themselves from skins
 * or bitmaps set through SetAttributeW. The GIF player starts its own animation at its first paint
 * and registers with the host's timeline. Each frame step after that is driven by OnNextFrame
 * against the application clock, and the player unregisters when it can no longer animate.
 */
#include "kit/sstatics.h"

#include <algorithm>

#include "kit/sapplication.h"
#include "kit/sattr.h"
#include "kit/shost_wnd.h"

namespace SOUI {

// --- caption ---

void SCaption::OnLButtonDown(CPoint pt) {
    // The press point is taken as relative to the host window, so adding the host's top-left turns
    // it into a screen point that stays valid while the host moves.
    SWindow::OnLButtonDown(pt);
    SHostWnd* host = GetHostWnd();
    if (!host)
        return;
    const CRect rc = host->GetWindowRect();
    m_bDragging = true;
    m_ptHostStart = rc.TopLeft();
    m_ptDragStart = CPoint(rc.left + pt.x, rc.top + pt.y);
}

void SCaption::OnMouseMove(CPoint pt) {
    SWindow::OnMouseMove(pt);
    SHostWnd* host = GetHostWnd();
    // Moves are followed only while this caption holds the capture.
    if (!m_bDragging || !host || GetCapture() != this)
        return;
    const CRect rc = host->GetWindowRect();
    const CPoint now(rc.left + pt.x, rc.top + pt.y);
    // The new host position is the start position plus the cursor's movement. With the host at
    // (100,100), a press at (10,5) and a move to (15,5), the host goes to (105,100).
    host->SetWindowPos(0, m_ptHostStart.x + now.x - m_ptDragStart.x,
                       m_ptHostStart.y + now.y - m_ptDragStart.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SCaption::OnLButtonUp(CPoint pt) {
    m_bDragging = false;
    SWindow::OnLButtonUp(pt);
}

// --- text ---

SStatic::SStatic() {
    // Static text lets mouse messages pass through to what lies beneath it.
    m_bMsgTransparent = true;
    // Names and other outside texts can be longer than their place.
    m_uTextAlign |= DT_END_ELLIPSIS;
}

// --- image ---

SImageWnd::SImageWnd() {
    m_bMsgTransparent = true;
}

BOOL SImageWnd::SetImage(IBitmap* bmp, FilterLevel filter) {
    m_pImg = SAutoRefPtr<IBitmap>(bmp);
    m_filterLevel = filter;
    Invalidate();
    return TRUE;
}

BOOL SImageWnd::SetSkin(ISkinObj* skin, int iconIndex) {
    m_pSkin = skin;
    m_iIcon = iconIndex;
    Invalidate();
    return TRUE;
}

CSize SImageWnd::GetDesiredSize() {
    // A bitmap takes precedence over a skin, both for size and for painting.
    if (m_pImg)
        return m_pImg->Size();
    if (m_pSkin)
        return m_pSkin->GetSkinSize();
    return SWindow::GetDesiredSize();
}

void SImageWnd::OnPaint(IRenderTarget* rt) {
    SWindow::OnPaint(rt);
    const CRect rc = m_rcWindow;
    if (m_pImg) {
        // The whole bitmap is drawn into the window rectangle, tiled or stretched according to
        // m_bTile.
        rt->DrawBitmapEx(rc, m_pImg.get(), CRect(0, 0, m_pImg->Width(), m_pImg->Height()),
                         m_bTile ? kExpandTile : kExpandStretch, m_filterLevel, m_byAlpha);
    } else if (m_pSkin) {
        rt->DrawSkin(m_pSkin, rc, m_iIcon, m_byAlpha);
    }
}

HRESULT SImageWnd::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    int n = 0;
    HRESULT hr = S_OK;
    if (name.CompareNoCase(L"skin") == 0) {
        SApplication* app = SApplication::getSingletonPtr();
        // An empty value clears the skin. A name the application does not know also clears it and
        // gives S_FALSE.
        m_pSkin = app && !value.IsEmpty() ? app->GetSkin(value) : nullptr;
        if (!m_pSkin && !value.IsEmpty())
            hr = S_FALSE;
    } else if (name.CompareNoCase(L"iconIndex") == 0) {
        // Values that do not parse return E_INVALIDARG before OnAttribute is reached, so the field
        // keeps its old value.
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        m_iIcon = n;
    } else if (name.CompareNoCase(L"tile") == 0) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        m_bTile = n;
    } else if (name.CompareNoCase(L"filterLevel") == 0) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        // Filter levels outside 0..3 are pinned to the nearest end.
        m_filterLevel = static_cast<FilterLevel>(std::clamp(n, 0, 3));
    } else {
        return SWindow::SetAttributeW(name, value, bLoading);
    }
    return OnAttribute(name, value, bLoading, hr);
}

// --- progress ---

BOOL SProgress::SetValue(int value) {
    // The value is kept in [min, max]. If max is below min, the value is pinned to min: with min
    // 10 and max 5, any value becomes 10.
    m_nValue = std::clamp(value, m_nMin, std::max(m_nMin, m_nMax));
    Invalidate();
    return TRUE;
}

void SProgress::GetRange(int* min, int* max) const {
    if (min)
        *min = m_nMin;
    if (max)
        *max = m_nMax;
}

void SProgress::SetRange(int min, int max) {
    m_nMin = min;
    m_nMax = max;
    // Re-clamps the current value against the new range.
    SetValue(m_nValue);
}

void SProgress::OnPaint(IRenderTarget* rt) {
    SWindow::OnPaint(rt);
    const CRect rc = m_rcWindow;
    if (m_pSkinBkgnd)
        rt->DrawSkin(m_pSkinBkgnd, rc, 0, m_byAlpha);
    // With a span of zero or less no position bar is drawn.
    const int span = m_nMax - m_nMin;
    if (m_pSkinPos && span > 0) {
        CRect pos = rc;
        if (m_bVertical)
            pos.top = rc.bottom - rc.Height() * (m_nValue - m_nMin) / span;
        else
            pos.right = rc.left + rc.Width() * (m_nValue - m_nMin) / span;
        rt->DrawSkin(m_pSkinPos, pos, 0, m_byAlpha);
    }
}

HRESULT SProgress::SetAttributeW(const SStringW& name, const SStringW& value, BOOL bLoading) {
    int n = 0;
    bool b = false;
    SApplication* app = SApplication::getSingletonPtr();
    if (name.CompareNoCase(L"min") == 0 || name.CompareNoCase(L"max") == 0 ||
        name.CompareNoCase(L"value") == 0) {
        if (!ParseIntAttr(value, &n))
            return E_INVALIDARG;
        // Each attribute is applied at once against the range known so far, so a "value" read
        // before "max" is clamped to the old maximum.
        if (name.CompareNoCase(L"min") == 0)
            SetRange(n, m_nMax);
        else if (name.CompareNoCase(L"max") == 0)
            SetRange(m_nMin, n);
        else
            SetValue(n);
    } else if (name.CompareNoCase(L"bkgndSkin") == 0) {
        m_pSkinBkgnd = app ? app->GetSkin(value) : nullptr;
    } else if (name.CompareNoCase(L"posSkin") == 0) {
        m_pSkinPos = app ? app->GetSkin(value) : nullptr;
    } else if (name.CompareNoCase(L"vertical") == 0) {
        if (!ParseBoolAttr(value, &b))
            return E_INVALIDARG;
        m_bVertical = b;
    } else if (name.CompareNoCase(L"showPercent") == 0) {
        // showPercent is accepted but not stored.
        return OnAttribute(name, value, bLoading, S_FALSE);
    } else {
        return SWindow::SetAttributeW(name, value, bLoading);
    }
    return OnAttribute(name, value, bLoading, S_OK);
}

bool SProgress::GetAttribute(const SStringW& name, SStringW* value) const {
    if (name.CompareNoCase(L"value") == 0) {
        if (value)
            value->Format(L"%d", m_nValue);
        return true;
    }
    return SWindow::GetAttribute(name, value);
}

}  // namespace SOUI

namespace SOUI {

// --- gifplayer ---

SGifPlayer::~SGifPlayer() {
    Stop();
}

SSkinGif* SGifPlayer::GifSkin() const {
    // Only a background skin of the SSkinGif class counts; any other skin makes the player paint
    // like a plain window.
    return m_pBgSkin && m_pBgSkin->IsClass(SSkinGif::GetClassName())
               ? static_cast<SSkinGif*>(m_pBgSkin)
               : nullptr;
}

void SGifPlayer::Stop() {
    SApplication* app = SApplication::getSingletonPtr();
    // The host is looked up by the HWND saved at start, so the player unregisters from the host it
    // registered with.
    if (m_hostHwnd && app)
        if (SHostWnd* host = app->GetHost(m_hostHwnd))
            host->UnregisterTimelineHandler(this);
    // A zero m_hostHwnd is what lets the next paint start the animation again.
    m_hostHwnd = 0;
    m_nextDue = 0;
}

void SGifPlayer::OnPaint(IRenderTarget* rt) {
    SSkinGif* gif = GifSkin();
    if (!gif) {
        SWindow::OnPaint(rt);
        return;
    }
    rt->DrawSkin(gif, m_rcWindow, m_iFrame, m_byAlpha);
    SApplication* app = SApplication::getSingletonPtr();
    SHostWnd* host = GetHostWnd();
    // The animation starts only once, at the first paint into a real host window, and only for
    // skins with at least two frames.
    if (m_hostHwnd || !app || !host || !host->m_hWnd || gif->GetStates() < 2)
        return;
    // Painted: it plays from the frame it shows.
    m_hostHwnd = host->m_hWnd;
    m_nextDue = app->GetClock().NowMs() + static_cast<uint64_t>(gif->GetFrameDelay(m_iFrame));
    host->RegisterTimelineHandler(this);
}

void SGifPlayer::OnNextFrame() {
    SSkinGif* gif = GifSkin();
    SApplication* app = SApplication::getSingletonPtr();
    // Losing the GIF skin, the application, visibility or the extra frames stops the timeline
    // handling.
    if (!gif || !app || !IsVisible(TRUE) || gif->GetStates() < 2) {
        Stop();
        return;
    }
    const uint64_t now = app->GetClock().NowMs();
    const int frames = gif->GetStates();
    const int before = m_iFrame;
    if (now >= m_nextDue) {
        // Whole loops missed (a long stall) are skipped at once.
        uint64_t loop = 0;
        for (int i = 0; i < frames; ++i)
            loop += static_cast<uint64_t>(gif->GetFrameDelay(i));
        // With delays of 100, 100 and 100 (a loop of 300), nextDue 1000 and now 1750, the deadline
        // moves to 1600, which lands on the same frame as if every frame had been shown.
        m_nextDue += (now - m_nextDue) / loop * loop;
    }
    // Then single frames advance until the deadline passes now. In that example the loop steps two
    // frames, to deadlines 1700 and 1800.
    while (now >= m_nextDue) {
        m_iFrame = (m_iFrame + 1) % frames;
        m_nextDue += static_cast<uint64_t>(gif->GetFrameDelay(m_iFrame));
    }
    // A repaint is requested only when the frame actually changed.
    if (m_iFrame != before)
        Invalidate();
}

}  // namespace SOUI

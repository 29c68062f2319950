/*
 * Implements a vertical scroll bar that is computed from three inputs, the view rectangle, the
 * content height and the scroll position. The track is a strip of kWidth at the view's right edge,
 * and the thumb's size and offset are proportional to the visible fraction and the position.
 * OnPress and OnDrag only compute the position a click or drag should give, and SetGeometry is
 * what stores a position. Paint draws the track and the thumb, and the thumb is darker while
 * dragging or hovered.
 */
#include "kit/sscroll_bar.h"

#include <algorithm>

namespace SOUI {

namespace {
constexpr Color kTrack = MakeArgb(0xFF, 0xF3, 0xF3, 0xF3);
constexpr Color kThumb = MakeArgb(0xFF, 0xBB, 0xBB, 0xBB);
constexpr Color kThumbActive = MakeArgb(0xFF, 0x99, 0x99, 0x99);
}  // namespace

void SVScrollBar::SetGeometry(const CRect& view, int contentHeight, int pos) {
    m_view = view;
    m_content = std::max(0, contentHeight);
    // The position is clamped to 0..MaxPos(), so a content height shorter than the view always
    // gives position 0.
    m_pos = std::max(0, std::min(pos, MaxPos()));
    if (!IsShown())
        m_bDragging = false;
}

int SVScrollBar::MaxPos() const {
    return std::max(0, m_content - m_view.Height());
}

CRect SVScrollBar::GetTrackRect() const {
    if (!IsShown())
        return CRect();
    // When the view is narrower than kWidth, the track starts at the view's left edge.
    return CRect(std::max(m_view.left, m_view.right - kWidth), m_view.top, m_view.right,
                 m_view.bottom);
}

CRect SVScrollBar::GetThumbRect() const {
    const CRect track = GetTrackRect();
    if (track.IsRectEmpty())
        return CRect();
    const int trackH = track.Height();
    // The thumb height is the track height times the visible fraction, kept between kMinThumb and
    // the track height. For a view and track of 100 with content 400, the thumb is 100*100/400 =
    // 25. With MaxPos 300 and pos 150, its top is (100-25)*150/300 = 37.
    const int thumbH =
        std::min(trackH, std::max(kMinThumb, static_cast<int>(static_cast<long long>(trackH) *
                                                              m_view.Height() / m_content)));
    const int maxPos = MaxPos();
    const int top =
        track.top +
        (maxPos > 0 ? static_cast<int>(static_cast<long long>(trackH - thumbH) * m_pos / maxPos)
                    : 0);
    return CRect(track.left, top, track.right, top + thumbH);
}

CRect SVScrollBar::GetContentRect() const {
    CRect rc = m_view;
    if (IsShown())
        rc.right = GetTrackRect().left;
    return rc;
}

int SVScrollBar::OnPress(CPoint pt) {
    const CRect thumb = GetThumbRect();
    // Presses outside the track leave the position unchanged.
    if (!GetTrackRect().PtInRect(pt))
        return m_pos;
    if (thumb.PtInRect(pt)) {
        m_bDragging = true;
        // The offset inside the thumb is kept so that dragging moves the thumb without jumping it
        // under the cursor.
        m_nGrab = pt.y - thumb.top;
        return m_pos;
    }
    const int page = m_view.Height();
    // A press above or below the thumb jumps by one view height, clamped to 0..MaxPos().
    return std::max(0, std::min(MaxPos(), pt.y < thumb.top ? m_pos - page : m_pos + page));
}

int SVScrollBar::OnDrag(CPoint pt) const {
    const CRect track = GetTrackRect();
    const int travel = track.Height() - GetThumbRect().Height();
    if (!m_bDragging || travel <= 0)
        return m_pos;
    const int top = std::max(0, std::min(travel, pt.y - m_nGrab - track.top));
    // Rounded to the nearest offset, so the thumb follows the mouse exactly.
    return static_cast<int>((static_cast<long long>(top) * MaxPos() + travel / 2) / travel);
}

void SVScrollBar::Paint(IRenderTarget* rt) const {
    if (!IsShown())
        return;
    rt->FillSolidRect(GetTrackRect(), kTrack);
    CRect thumb = GetThumbRect();
    // The thumb is inset by 1 pixel on each side so the track shows around it.
    thumb.left += 1;
    thumb.right -= 1;
    rt->FillSolidRect(thumb, m_bDragging || m_bHover ? kThumbActive : kThumb);
}

}  // namespace SOUI

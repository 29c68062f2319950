// A thin vertical scroll bar as a part of a scrolling window (the list view):
// the window gives it its client area, the height of its content and the
// scroll offset; the bar says where its track and thumb lie, turns presses and
// drags into new offsets and paints itself at the right edge.
//
// It shows only while the content is taller than the view.
#pragma once

#include "kit/render.h"

namespace SOUI {

class SVScrollBar {
public:
    static constexpr int kWidth = 8;
    static constexpr int kMinThumb = 16;

    // The view (client area), the content's height and the offset of the
    // view's top in it.
    void SetGeometry(const CRect& view, int contentHeight, int pos);
    bool IsShown() const { return m_content > m_view.Height() && m_view.Height() > 0; }
    int MaxPos() const;
    CRect GetTrackRect() const;
    CRect GetThumbRect() const;
    // The area left for the content (the view less the bar while it shows).
    CRect GetContentRect() const;

    // A press on the bar: on the thumb it starts a drag; in the track above
    // or below it, the new offset one page up or down. Returns the offset
    // to scroll to (the current one when nothing moves).
    int OnPress(CPoint pt);
    // While dragging, the offset for the mouse at pt.
    int OnDrag(CPoint pt) const;
    void EndDrag() { m_bDragging = false; }
    bool IsDragging() const { return m_bDragging; }
    void SetHover(bool hover) { m_bHover = hover; }
    bool IsHover() const { return m_bHover; }

    void Paint(IRenderTarget* rt) const;

private:
    CRect m_view;
    int m_content = 0;
    int m_pos = 0;
    bool m_bDragging = false;
    bool m_bHover = false;
    int m_nGrab = 0;  // from the thumb's top to the press
};

}  // namespace SOUI

#include "kit/screen_fit.h"

#include <algorithm>
#include <cstdlib>

namespace SOUI {

namespace {

// The start of a span of `length` moved into [low, high); a longer one ends at high.
LONG FitSpan(LONG start, LONG length, LONG low, LONG high) {
    if (length >= high - low)
        return high - length;
    return std::clamp(start, low, high - length);
}

// The top of a span that keeps its start in view when it is longer than [low, high).
LONG FitTop(LONG start, LONG length, LONG low, LONG high) {
    if (length >= high - low)
        return low;
    return std::clamp(start, low, high - length);
}

bool Fits(LONG left, LONG width, const CRect& area) {
    return left >= area.left && left + width <= area.right;
}

}  // namespace

CRect FitIntoArea(const CRect& rc, const CRect& area) {
    if (area.IsRectEmpty())
        return rc;
    CRect out = rc;
    out.MoveToXY(FitSpan(rc.left, rc.Width(), area.left, area.right),
                 FitTop(rc.top, rc.Height(), area.top, area.bottom));
    return out;
}

CRect PlaceBeside(const CRect& anchor, CSize size, int overlap, const CRect& area) {
    const LONG right = anchor.right - overlap;
    const LONG left = anchor.left + overlap - size.cx;
    LONG x = right;
    if (!area.IsRectEmpty() && !Fits(right, size.cx, area)) {
        if (Fits(left, size.cx, area))
            x = left;
        else
            x = area.right - anchor.right >= anchor.left - area.left ? right : left;
    }
    return FitIntoArea(CRect(CPoint(x, anchor.top), size), area);
}

CRect PlacePair(const CRect& anchor, CSize size, int overlap, const CRect& area) {
    if (area.IsRectEmpty())
        return anchor;
    CRect out = FitIntoArea(anchor, area);
    const LONG w = out.Width();
    const bool rightFits = Fits(out.right - overlap, size.cx, area);
    const bool leftFits = Fits(out.left + overlap - size.cx, size.cx, area);
    if (rightFits || leftFits)
        return out;
    const LONG pair = w + size.cx - overlap;
    LONG x = area.right - w;
    if (pair <= area.Width()) {
        // The companion on the right, or on the left: whichever moves the anchor less.
        const LONG withRight = std::clamp(out.left, area.left, area.right - pair);
        const LONG withLeft = std::clamp(out.left, area.left + size.cx - overlap, area.right - w);
        x = std::abs(withRight - out.left) <= std::abs(withLeft - out.left) ? withRight : withLeft;
    }
    out.MoveToXY(x, out.top);
    return out;
}

}  // namespace SOUI

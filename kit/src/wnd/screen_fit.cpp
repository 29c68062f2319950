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

CRect PlaceBeside(const CRect& anchor, CSize size, int overlap, const CRect& area, int keepClear) {
    const LONG right = anchor.right - overlap;
    const LONG left = anchor.left + overlap - size.cx;
    LONG x = right;
    if (!area.IsRectEmpty() && !Fits(right, size.cx, area)) {
        if (Fits(left, size.cx, area))
            x = left;
        else
            x = area.right - anchor.right >= anchor.left - area.left ? right : left;
    }
    CRect out = FitIntoArea(CRect(CPoint(x, anchor.top), size), area);
    // Over the anchor rather than beside it: raised so the anchor's bottom strip stays clear.
    const LONG covered = std::min(out.right, anchor.right) - std::max(out.left, anchor.left);
    if (keepClear > 0 && covered > overlap) {
        const LONG top = std::min(out.top, anchor.bottom - keepClear - size.cy);
        out = FitIntoArea(CRect(CPoint(out.left, top), size), area);
    }
    return out;
}

CRect PlacePair(const CRect& anchor, CSize size, int overlap, const CRect& area, int keepClear) {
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
    LONG y = out.top;
    if (pair <= area.Width()) {
        // The companion on the right, or on the left: whichever moves the anchor less.
        const LONG withRight = std::clamp(out.left, area.left, area.right - pair);
        const LONG withLeft = std::clamp(out.left, area.left + size.cx - overlap, area.right - w);
        x = std::abs(withRight - out.left) <= std::abs(withLeft - out.left) ? withRight : withLeft;
    } else if (keepClear > 0) {
        // Low enough that the companion at the area's top ends above the bottom strip, as far
        // as the area allows.
        const LONG low = area.top + size.cy + keepClear - out.Height();
        y = std::min(std::max(out.top, low), area.bottom - out.Height());
        y = std::max(y, area.top);
    }
    out.MoveToXY(x, y);
    return out;
}

}  // namespace SOUI

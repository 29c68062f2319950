#include "kit/screen_fit.h"

#include <algorithm>
#include <cstdint>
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

std::optional<CRect> FindClearPlace(const CRect& rc, const std::vector<CRect>& clear,
                                    const CRect& area) {
    const LONG w = rc.Width();
    const LONG h = rc.Height();
    if (area.IsRectEmpty() || w > area.Width() || h > area.Height())
        return std::nullopt;
    // The nearest place has each coordinate where it is now (moved into the area), at an edge
    // of the area, or against an edge of a rectangle to keep clear.
    std::vector<LONG> xs{std::clamp(rc.left, area.left, area.right - w), area.left, area.right - w};
    std::vector<LONG> ys{std::clamp(rc.top, area.top, area.bottom - h), area.top, area.bottom - h};
    for (const CRect& c : clear) {
        xs.insert(xs.end(), {c.left - w, c.right});
        ys.insert(ys.end(), {c.top - h, c.bottom});
    }
    std::optional<CRect> best;
    int64_t bestDistance = INT64_MAX;
    for (const LONG x : xs) {
        if (x < area.left || x + w > area.right)
            continue;
        for (const LONG y : ys) {
            if (y < area.top || y + h > area.bottom)
                continue;
            const CRect at(CPoint(x, y), CSize(w, h));
            const bool covers = std::any_of(clear.begin(), clear.end(), [&](const CRect& c) {
                return !c.IsRectEmpty() && !(at & c).IsRectEmpty();
            });
            const int64_t dx = x - rc.left;
            const int64_t dy = y - rc.top;
            if (!covers && dx * dx + dy * dy < bestDistance) {
                bestDistance = dx * dx + dy * dy;
                best = at;
            }
        }
    }
    return best;
}

}  // namespace SOUI

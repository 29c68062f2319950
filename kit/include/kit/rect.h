// Rectangle, point and size values over the Win32 structures.
#pragma once

#include <algorithm>

#include "kit/wtypes.h"

namespace SOUI {

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(LONG x_, LONG y_) : POINT{x_, y_} {}
    CPoint(const POINT& p) : POINT(p) {}  // NOLINT(google-explicit-constructor)
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
};

class CSize : public SIZE {
public:
    CSize() : SIZE{0, 0} {}
    CSize(LONG w, LONG h) : SIZE{w, h} {}
    CSize(const SIZE& s) : SIZE(s) {}  // NOLINT(google-explicit-constructor)
    bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const CSize& o) const { return !(*this == o); }
};

class CRect : public RECT {
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}  // NOLINT(google-explicit-constructor)
    // From a corner and a size: a corner (10, 20) with size (30, 40) gives left 10, top 20, right
    // 40, bottom 60.
    CRect(const POINT& p, const SIZE& s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}

    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    // Integer division truncates toward zero: left 0 and right 5 give x 2, while left -5 and right
    // 0 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // A zero or negative width or height counts as empty. A null rectangle is therefore empty, but
    // an empty one need not be null.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Half-open: the right and bottom edges lie outside, so (0,0,10,10) holds (9,9) but not
    // (10,5).
    bool PtInRect(const POINT& p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    void OffsetRect(LONG dx, LONG dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    // Keeps width and height and puts the top-left corner at (x, y).
    void MoveToXY(LONG x, LONG y) { OffsetRect(x - left, y - top); }
    // Shrinks by dx on the left and right and by dy on the top and bottom. Negative values grow
    // it, and shrinking past the centre leaves it inverted, which counts as empty.
    void DeflateRect(LONG dx, LONG dy) {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
    }
    // Intersection; an empty result is all zero.
    CRect operator&(const CRect& o) const {
        // (0,0,10,10) & (5,5,20,20) gives (5,5,10,10). Rectangles that only share an edge, such as
        // (0,0,5,5) and (5,0,10,5), give an empty result, returned as all zero.
        CRect r(std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                std::min(bottom, o.bottom));
        return r.IsRectEmpty() ? CRect() : r;
    }
    bool operator==(const CRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }
};

}  // namespace SOUI

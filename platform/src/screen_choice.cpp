/*
 * Picks the screen a window rectangle belongs on: the screen sharing the largest area with it, or,
 * when none overlaps, the one whose edges lie nearest by squared distance. Coordinates are widened
 * to 64 bits so products of spans cannot overflow LONG. An empty screen list returns index 0.
 */
#include <algorithm>
#include <cstdint>

#include "platform/screen.h"

namespace plat {

namespace {

struct Span {
    int64_t low;
    int64_t high;
};

int64_t Overlap(Span a, Span b) {
    // For example, [0,100) and [80,200) overlap by 20; disjoint spans give 0, not a negative.
    return std::max<int64_t>(0, std::min(a.high, b.high) - std::max(a.low, b.low));
}

// How far apart two spans lie; 0 when they meet.
int64_t Gap(Span a, Span b) {
    return std::max<int64_t>({0, b.low - a.high, a.low - b.high});
}

// A span without length (a point, an unmade window) is taken as its first pixel.
Span SpanOf(LONG low, LONG high) {
    // For example, left 50 and right 50 become [50,51), so a point still overlaps the screen that
    // holds it.
    return Span{low, std::max<int64_t>(high, static_cast<int64_t>(low) + 1)};
}

}  // namespace

size_t ScreenIndexNear(const std::vector<ScreenRect>& screens, const ScreenRect& rect) {
    const Span x = SpanOf(rect.left, rect.right);
    const Span y = SpanOf(rect.top, rect.bottom);
    size_t best = 0;
    int64_t bestArea = 0;
    for (size_t i = 0; i < screens.size(); ++i) {
        const ScreenRect& s = screens[i];
        const int64_t area = Overlap(x, Span{s.left, s.right}) * Overlap(y, Span{s.top, s.bottom});
        // The comparison is strict, so on equal areas the lower index is kept.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (bestArea > 0)
        return best;
    int64_t bestDistance = INT64_MAX;
    for (size_t i = 0; i < screens.size(); ++i) {
        const ScreenRect& s = screens[i];
        const int64_t dx = Gap(x, Span{s.left, s.right});
        const int64_t dy = Gap(y, Span{s.top, s.bottom});
        // Squared distance avoids a square root; a window at dx 30 and dy 40 scores 2500.
        if (dx * dx + dy * dy < bestDistance) {
            bestDistance = dx * dx + dy * dy;
            best = i;
        }
    }
    return best;
}

}  // namespace plat

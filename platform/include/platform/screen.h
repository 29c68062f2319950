// The work areas of the screens (each screen without its taskbar), in the roles of
// SystemParametersInfoW(SPI_GETWORKAREA) for the primary screen and of MonitorFromRect and
// MonitorFromPoint (MONITOR_DEFAULTTONEAREST) with GetMonitorInfoW for the others. On Linux
// they are the display's once one was handed over (display_desktop.h), else the simulated
// screens of the configuration (PlatformConfig::workArea, then otherWorkAreas).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

namespace plat {

struct ScreenRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    bool operator==(const ScreenRect& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// 0 and the primary screen's work area in screen pixels, or a Win32 error number (87 for a
// null pointer).
DWORD GetWorkArea(ScreenRect* area);

// The work area of the screen that holds the largest part of `rect`, or of the screen nearest
// to it when it lies on none: the screen a window with that rectangle is on.
DWORD GetWorkAreaNear(const ScreenRect& rect, ScreenRect* area);

// The work area of the screen under the point, or of the nearest one.
DWORD GetWorkAreaAt(LONG x, LONG y, ScreenRect* area);

// Which of `screens` (their bounds, the primary first) `rect` is on, as Windows chooses a
// monitor for a rectangle: the one holding the largest part of it, else the nearest; the
// earlier one on a tie. A point is the rectangle of its one pixel. 0 when there are none.
size_t ScreenIndexNear(const std::vector<ScreenRect>& screens, const ScreenRect& rect);

}  // namespace plat

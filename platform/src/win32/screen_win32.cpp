// The work areas as the system gives them: the primary screen's, and that of the monitor a
// rectangle or a point is on. The program declares no DPI awareness, so on a scaled screen
// these are in the same virtualised coordinates as its windows and the pointer.
#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include "platform/errors.h"
#include "platform/screen.h"

namespace plat {

namespace {

DWORD MonitorWorkArea(HMONITOR monitor, ScreenRect* area) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!monitor || !::GetMonitorInfoW(monitor, &info))
        return GetWorkArea(area);  // no monitor to ask: the primary screen's
    *area = ScreenRect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
    return 0;
}

}  // namespace

DWORD GetWorkArea(ScreenRect* area) {
    if (!area)
        return kErrorInvalidParameter;
    RECT rc{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0))
        return ::GetLastError();
    *area = ScreenRect{rc.left, rc.top, rc.right, rc.bottom};
    return 0;
}

DWORD GetWorkAreaNear(const ScreenRect& rect, ScreenRect* area) {
    if (!area)
        return kErrorInvalidParameter;
    const RECT rc{rect.left, rect.top, rect.right, rect.bottom};
    return MonitorWorkArea(::MonitorFromRect(&rc, MONITOR_DEFAULTTONEAREST), area);
}

DWORD GetWorkAreaAt(LONG x, LONG y, ScreenRect* area) {
    if (!area)
        return kErrorInvalidParameter;
    return MonitorWorkArea(::MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), area);
}

}  // namespace plat

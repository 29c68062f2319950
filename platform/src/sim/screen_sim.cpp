// The work areas: the display's once one was handed over, else the configuration's screens.
#include <vector>

#include "platform/config.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "platform/src/sim/display_desktop.h"

namespace plat {

namespace {

// A rectangle counts as an area only when it has positive width and height; the point rectangle
// that GetWorkAreaAt builds does not.
bool IsArea(const ScreenRect& r) {
    return r.right > r.left && r.bottom > r.top;
}

std::vector<ScreenRect> SimulatedScreens() {
    const PlatformConfig config = Config();
    // The configured main work area always comes first, even when it is empty, so front() always
    // has an element; the other areas are added only when they have size.
    std::vector<ScreenRect> screens{
        ScreenRect{config.workArea[0], config.workArea[1], config.workArea[2], config.workArea[3]}};
    for (const ScreenRect& other : config.otherWorkAreas)
        if (IsArea(other))
            screens.push_back(other);
    return screens;
}

}  // namespace

DWORD GetWorkArea(ScreenRect* area) {
    if (!area)
        return kErrorInvalidParameter;
    // The display's answer is used when it succeeds and has size; otherwise the simulated screens
    // answer, so the result is always filled and 0 returned.
    if (const std::shared_ptr<IDisplayDesktop> display = CurrentDisplayDesktop()) {
        ScreenRect shown;
        if (display->GetWorkArea(&shown) && IsArea(shown)) {
            *area = shown;
            return 0;
        }
    }
    *area = SimulatedScreens().front();
    return 0;
}

DWORD GetWorkAreaNear(const ScreenRect& rect, ScreenRect* area) {
    if (!area)
        return kErrorInvalidParameter;
    if (const std::shared_ptr<IDisplayDesktop> display = CurrentDisplayDesktop()) {
        ScreenRect shown;
        if (display->GetWorkAreaNear(rect, &shown) && IsArea(shown)) {
            *area = shown;
            return 0;
        }
    }
    const std::vector<ScreenRect> screens = SimulatedScreens();
    *area = screens[ScreenIndexNear(screens, rect)];
    return 0;
}

DWORD GetWorkAreaAt(LONG x, LONG y, ScreenRect* area) {
    // A zero-size rectangle at the point, so the nearest screen is chosen for that one point.
    return GetWorkAreaNear(ScreenRect{x, y, x, y}, area);  // the point's pixel
}

}  // namespace plat

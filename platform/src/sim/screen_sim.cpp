// The work area: the display's once one was handed over, else the configuration's.
#include "platform/config.h"
#include "platform/errors.h"
#include "platform/screen.h"
#include "platform/src/sim/display_desktop.h"

namespace plat {

DWORD GetWorkArea(ScreenRect* area) {
    if (!area)
        return kErrorInvalidParameter;
    if (const std::shared_ptr<IDisplayDesktop> display = CurrentDisplayDesktop()) {
        ScreenRect shown;
        if (display->GetWorkArea(&shown) && shown.right > shown.left && shown.bottom > shown.top) {
            *area = shown;
            return 0;
        }
    }
    const PlatformConfig config = Config();
    *area =
        ScreenRect{config.workArea[0], config.workArea[1], config.workArea[2], config.workArea[3]};
    return 0;
}

}  // namespace plat

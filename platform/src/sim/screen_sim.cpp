#include "platform/config.h"
#include "platform/errors.h"
#include "platform/screen.h"

namespace plat {

DWORD GetWorkArea(ScreenRect* area) {
    if (!area)
        return kErrorInvalidParameter;
    const PlatformConfig config = Config();
    *area =
        ScreenRect{config.workArea[0], config.workArea[1], config.workArea[2], config.workArea[3]};
    return 0;
}

}  // namespace plat

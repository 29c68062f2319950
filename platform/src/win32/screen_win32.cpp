#include "platform/src/win32/win32_util.h"
// the Win32 headers first
#include "platform/errors.h"
#include "platform/screen.h"

namespace plat {

DWORD GetWorkArea(ScreenRect* area) {
    if (!area)
        return kErrorInvalidParameter;
    RECT rc{};
    if (!::SystemParametersInfoW(SPI_GETWORKAREA, 0, &rc, 0))
        return ::GetLastError();
    *area = ScreenRect{rc.left, rc.top, rc.right, rc.bottom};
    return 0;
}

}  // namespace plat

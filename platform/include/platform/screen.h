// The work area of the primary screen (the desktop without the taskbar), in the role of
// SystemParametersInfoW(SPI_GETWORKAREA). On Linux it is the simulated desktop of the
// configuration (PlatformConfig::workArea).
#pragma once

#include "platform/types.h"

namespace plat {

struct ScreenRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// 0 and the area in screen pixels, or a Win32 error number (87 for a null pointer).
DWORD GetWorkArea(ScreenRect* area);

}  // namespace plat

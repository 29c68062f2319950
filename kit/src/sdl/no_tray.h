// The notification area of a display the kit has no tray for (a video driver other than X11,
// such as a native Wayland session or a console): icons stay in the kit's tray, but nobody
// can see or click them there, so it reports none and windows minimise instead of hiding.
#pragma once

#include "kit/stray.h"

namespace SOUI {
namespace raster {

class SNoTray : public ITrayPresenter {
public:
    bool IsAvailable() override { return false; }
    void ShowIcon(HWND, UINT) override {}
    void RemoveIcon(HWND, UINT) override {}
};

}  // namespace raster
}  // namespace SOUI

// The notification area of a display whose tray is not X11's: Windows' own on Windows (its
// clicks come back as SDL events the backend hands to it), else none (SNoTray).
#pragma once

#include <memory>
#include <string>

#include "kit/sapplication.h"
#include "kit/stray.h"

union SDL_Event;

namespace SOUI {
namespace raster {

// The tray for the video driver (on the UI thread).
std::unique_ptr<ITrayPresenter> MakeSystemTray(SApplication& app, const std::string& driver);
// Handles an event meant for a tray MakeSystemTray made; false for other events.
bool OnSystemTrayEvent(ITrayPresenter* tray, const SDL_Event& e);

}  // namespace raster
}  // namespace SOUI

// Off Windows the tray is X11's (SX11Tray); any other display has none.
#include "sdl/no_tray.h"
#include "sdl/system_tray.h"

namespace SOUI {
namespace raster {

std::unique_ptr<ITrayPresenter> MakeSystemTray(SApplication&, const std::string&) {
    return std::make_unique<SNoTray>();
}

bool OnSystemTrayEvent(ITrayPresenter*, const SDL_Event&) {
    return false;
}

}  // namespace raster
}  // namespace SOUI

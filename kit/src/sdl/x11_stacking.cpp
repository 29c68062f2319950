#include "sdl/x11_stacking.h"

#if !defined(_WIN32)

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace SOUI {
namespace raster {

bool X11RaiseWithoutFocus(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    XRaiseWindow(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
    return true;
}

}  // namespace raster
}  // namespace SOUI

#else

namespace SOUI {
namespace raster {

// No X server: the stacking of owned windows is the window system's.
bool X11RaiseWithoutFocus(SDL_Window*) {
    return false;
}

}  // namespace raster
}  // namespace SOUI

#endif

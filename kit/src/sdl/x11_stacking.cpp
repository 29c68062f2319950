/*
 * Raises an SDL window's X window directly through Xlib and reports false for a window not on X11.
 */
#include "sdl/x11_stacking.h"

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
    // Flushed so that the raise reaches the server now, not with the next buffered request.
    XFlush(info.info.x11.display);
    return true;
}

}  // namespace raster
}  // namespace SOUI

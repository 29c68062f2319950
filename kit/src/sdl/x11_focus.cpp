/*
 * Compares the X server's current focus window with the window's own X id, once SDL confirms that
 * the window is on X11.
 */
#include "sdl/x11_focus.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace SOUI {
namespace raster {

bool X11HasInputFocus(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    ::Window focus = None;
    int revertTo = 0;
    XGetInputFocus(info.info.x11.display, &focus, &revertTo);
    return focus == info.info.x11.window;
}

}  // namespace raster
}  // namespace SOUI

// Where Windows' keyboard focus is now: the focus window of the UI thread's input queue.
#include <windows.h>
// after windows.h
#include <SDL.h>
#include <SDL_syswm.h>

#include "sdl/x11_focus.h"

namespace SOUI {
namespace raster {

bool X11HasInputFocus(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WINDOWS)
        return false;
    HWND focus = ::GetFocus();
    return focus && (focus == info.info.win.window || ::IsChild(info.info.win.window, focus));
}

}  // namespace raster
}  // namespace SOUI

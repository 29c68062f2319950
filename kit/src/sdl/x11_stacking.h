// Stacking without a window manager: an owned window raised over its owner again after the
// owner came to the front, as Windows keeps owned windows above their owner (a window manager
// does it for transient windows; plain X does not).
#pragma once

struct SDL_Window;

namespace SOUI {
namespace raster {

// Raises the window to the top of the X stacking order without giving it the focus; false for
// a window not on X11.
bool X11RaiseWithoutFocus(SDL_Window* window);

}  // namespace raster
}  // namespace SOUI

// What translucent windows need from X11: whether the display composites
// (so per-pixel alpha shows) and the X Shape extension to cut a window where
// it does not.
#pragma once

#include "kit/rect.h"

struct SDL_Window;

namespace SOUI {
namespace raster {

// The id of a 32-bit TrueColor visual when a compositing manager runs on the
// display of the window (it owns the selection _NET_WM_CM_S<screen>); 0 otherwise.
unsigned long X11CompositingArgbVisual(SDL_Window* window);
// Limits the window's shape to rc (window coordinates); false when it cannot.
bool X11ShapeWindow(SDL_Window* window, const CRect& rc);
// The depth of the window's visual (0 for a window not on X11).
int X11WindowDepth(SDL_Window* window);

}  // namespace raster
}  // namespace SOUI

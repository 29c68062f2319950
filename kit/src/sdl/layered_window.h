// Per-pixel alpha on Windows: a layered window whose whole picture is handed to the window
// system at once (UpdateLayeredWindow), instead of the window surface SDL blits.
#pragma once

#include <cstdint>

struct SDL_Window;

namespace SOUI {
namespace raster {

// Whether the desktop composites windows (then a layered window's alpha blends with what lies
// below; without it, as under Wine on a plain X server, its shadow would show black).
bool DesktopComposites();
// Makes the window layered; false where there are no layered windows (not Windows).
bool MakeLayered(SDL_Window* window);
// Limits the window to the rectangle (window coordinates); false when it cannot.
bool SetWindowRegion(SDL_Window* window, int left, int top, int right, int bottom);
// Shows w x h premultiplied ARGB pixels (row after row) as the layered window's picture,
// at the window's place, its whole picture at `opacity` (0-255); false when refused.
bool UpdateLayered(SDL_Window* window, const uint32_t* pixels, int w, int h, uint8_t opacity);

}  // namespace raster
}  // namespace SOUI

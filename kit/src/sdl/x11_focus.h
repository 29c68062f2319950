// Where the X server's keyboard focus is now, asked of the server itself: SDL's focus
// events tell where it went some time ago.
#pragma once

struct SDL_Window;

namespace SOUI {
namespace raster {

// Whether the display's keyboard focus is on the window at this moment (a round trip to the
// X server; on Windows, Windows' focus); false for a window of another system.
bool X11HasInputFocus(SDL_Window* window);

}  // namespace raster
}  // namespace SOUI

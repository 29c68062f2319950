// No layered windows off Windows: translucency on X11 goes through an ARGB visual or a shape.
#include "sdl/layered_window.h"

namespace SOUI {
namespace raster {

bool DesktopComposites() {
    return false;
}

bool MakeLayered(SDL_Window*) {
    return false;
}

bool SetWindowRegion(SDL_Window*, int, int, int, int) {
    return false;
}

bool UpdateLayered(SDL_Window*, const uint32_t*, int, int, uint8_t) {
    return false;
}

}  // namespace raster
}  // namespace SOUI

// Off Windows, window calls between processes go through the kit's own sockets.
#include "sdl/window_tag.h"

namespace SOUI {
namespace raster {

void TagNativeWindow(SDL_Window*, uint32_t) {}

}  // namespace raster
}  // namespace SOUI

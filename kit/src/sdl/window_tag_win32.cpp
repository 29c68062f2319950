// The real window of an SDL window tagged with its kit handle.
#include <SDL.h>
#include <SDL_syswm.h>

#include "remote/real_window.h"
#include "sdl/window_tag.h"

namespace SOUI {
namespace raster {

void TagNativeWindow(SDL_Window* window, uint32_t kitHandle) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WINDOWS)
        detail::TagRealWindow(info.info.win.window, kitHandle);
}

}  // namespace raster
}  // namespace SOUI

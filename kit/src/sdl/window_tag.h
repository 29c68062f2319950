// Marks a native window with its kit handle, so other processes find the real window of a
// handle (Windows; nothing to do elsewhere).
#pragma once

#include <cstdint>

struct SDL_Window;

namespace SOUI {
namespace raster {

void TagNativeWindow(SDL_Window* window, uint32_t kitHandle);

}  // namespace raster
}  // namespace SOUI

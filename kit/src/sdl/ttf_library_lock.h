#pragma once

#include <mutex>

namespace SOUI {
namespace raster {

// SDL_ttf keeps one FreeType library for the whole process. Its set-up and end, and opening
// and closing fonts on it, go one thread at a time; drawing with a font of one's own does not
// need the lock.
std::mutex& TtfLibraryLock();

}  // namespace raster
}  // namespace SOUI

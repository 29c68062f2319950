#include "sdl/memory_pages.h"

namespace SOUI {
namespace raster {

// A window surface there is a DIB section the system owns, and the heap gives back on its own.
void DiscardPages(void*, size_t) {}

void PreparePages(void*, size_t) {}

void ReturnFreeHeap() {}

}  // namespace raster
}  // namespace SOUI

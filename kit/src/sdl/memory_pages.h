// Memory a hidden window no longer needs, given back to the system.
#pragma once

#include <cstddef>

namespace SOUI {
namespace raster {

// The whole pages inside [at, at + size) hold nothing worth keeping: their memory is freed
// and reads as zero until written again. Pages shared with the X server (a window surface in
// shared memory) are freed for both. Nothing on Windows.
void DiscardPages(void* at, size_t size);

// The whole pages inside [at, at + size), about to be written whole, are made in one go rather
// than one at a time as each is first written. What they hold stays. Nothing on Windows.
void PreparePages(void* at, size_t size);

// Gives the heap's free pages back to the system (all threads' heaps). Nothing on Windows.
void ReturnFreeHeap();

}  // namespace raster
}  // namespace SOUI

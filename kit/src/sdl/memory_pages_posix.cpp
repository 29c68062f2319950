#include <errno.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "sdl/memory_pages.h"

namespace SOUI {
namespace raster {

void DiscardPages(void* at, size_t size) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<uintptr_t>(at) + page - 1) / page * page;
    const auto end = (reinterpret_cast<uintptr_t>(at) + size) / page * page;
    if (!at || end <= begin)
        return;
    void* const from = reinterpret_cast<void*>(begin);
    // Shared memory: its pages go (a private mapping refuses this); private memory: the
    // mapping's pages go.
    if (madvise(from, end - begin, MADV_REMOVE) != 0 && errno == EINVAL)
        madvise(from, end - begin, MADV_DONTNEED);
}

void PreparePages(void* at, size_t size) {
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14; older kernels refuse it
#endif
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<uintptr_t>(at) + page - 1) / page * page;
    const auto end = (reinterpret_cast<uintptr_t>(at) + size) / page * page;
    if (!at || end <= begin)
        return;
    // A refusal leaves the pages to be made as they are written.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

void ReturnFreeHeap() {
    malloc_trim(0);
}

}  // namespace raster
}  // namespace SOUI

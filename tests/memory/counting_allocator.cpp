#include "counting_allocator.h"

#include <cstdlib>
#include <new>

namespace {

// Before each block: its size, and the scope that counted it (0: none).
struct alignas(std::max_align_t) Header {
    std::size_t size;
    unsigned scope;
};

thread_local bool t_counting = false;
unsigned g_scope = 0;  // the last scope opened
long long g_live = 0;
long long g_peak = 0;

void* Allocate(std::size_t size) {
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + (size ? size : 1)));
    if (!header)
        throw std::bad_alloc();
    header->size = size;
    header->scope = t_counting ? g_scope : 0;
    if (header->scope != 0) {
        g_live += static_cast<long long>(size);
        if (g_live > g_peak)
            g_peak = g_live;
    }
    return header + 1;
}

void Release(void* block) {
    if (!block)
        return;
    Header* const header = static_cast<Header*>(block) - 1;
    if (t_counting && header->scope == g_scope)
        g_live -= static_cast<long long>(header->size);
    std::free(header);
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}

namespace testsupport {

AllocationPeak::AllocationPeak() {
    ++g_scope;
    g_live = 0;
    g_peak = 0;
    t_counting = true;
}

AllocationPeak::~AllocationPeak() {
    t_counting = false;
}

std::size_t AllocationPeak::Bytes() const {
    return static_cast<std::size_t>(g_peak);
}

}  // namespace testsupport

#include "failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace coretest {
namespace {

std::atomic<size_t> g_failFrom{0};  // 0: none fails
std::atomic<size_t> g_refused{0};

}  // namespace

FailingAllocations::FailingAllocations(size_t bytes) {
    g_refused = 0;
    g_failFrom = bytes;
}

FailingAllocations::~FailingAllocations() {
    g_failFrom = 0;
}

size_t FailingAllocations::Refused() {
    return g_refused;
}

}  // namespace coretest

namespace {

void* Allocate(std::size_t size) {
    const size_t from = coretest::g_failFrom.load(std::memory_order_relaxed);
    if (from != 0 && size >= from) {
        ++coretest::g_refused;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

}  // namespace

// Every form without alignment, so that what one allocates the matching one frees.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

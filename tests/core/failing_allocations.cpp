/*
 * The constructor arms a process-wide size threshold and resets the refusal count, and the
 * destructor disarms it. Allocate counts and throws std::bad_alloc for any request at or above the
 * threshold, and passes the rest to malloc.
 */
#include "failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/operator_new_forms.h"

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

void* testsupport::replaced_new::Allocate(std::size_t size) {
    const size_t from = coretest::g_failFrom.load(std::memory_order_relaxed);
    if (from != 0 && size >= from) {
        ++coretest::g_refused;
        throw std::bad_alloc();
    }
    // Zero-byte requests ask malloc for one byte, so a null result here means the allocation
    // failed.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void testsupport::replaced_new::Release(void* block) noexcept {
    std::free(block);
}

#include "counting_allocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/operator_new_forms.h"

namespace {

// Before each block: its size, and the scopes that counted it (0: none).
struct alignas(std::max_align_t) Header {
    std::size_t size;
    unsigned scope;
    unsigned processScope;
};

thread_local bool t_counting = false;
unsigned g_scope = 0;  // the last scope opened
long long g_live = 0;
long long g_peak = 0;

// The process scope: the one open (0: none), the last one opened, and its counts. A thread
// takes the scope open at its first allocation as its own: only threads made while a scope is
// open (and the thread that opened it) count in it.
std::atomic<unsigned> g_processOpen{0};
std::atomic<unsigned> g_processLast{0};
std::atomic<long long> g_processLive{0};
std::atomic<long long> g_processPeak{0};
thread_local unsigned t_processScope = 0;
thread_local bool t_processBorn = false;

unsigned ProcessScopeOfThisThread() {
    if (!t_processBorn) {
        t_processBorn = true;
        t_processScope = g_processOpen.load();
    }
    const unsigned open = g_processOpen.load();
    return open != 0 && t_processScope == open ? open : 0;
}

}  // namespace

void* testsupport::replaced_new::Allocate(std::size_t size) {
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
    header->processScope = ProcessScopeOfThisThread();
    if (header->processScope != 0) {
        const long long live = g_processLive += static_cast<long long>(size);
        long long peak = g_processPeak.load();
        while (live > peak && !g_processPeak.compare_exchange_weak(peak, live)) {
        }
    }
    return header + 1;
}

void testsupport::replaced_new::Release(void* block) noexcept {
    if (!block)
        return;
    Header* const header = static_cast<Header*>(block) - 1;
    if (t_counting && header->scope == g_scope)
        g_live -= static_cast<long long>(header->size);
    if (header->processScope != 0 && header->processScope == g_processOpen.load())
        g_processLive -= static_cast<long long>(header->size);
    std::free(header);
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

ProcessAllocationPeak::ProcessAllocationPeak() {
    g_processLive = 0;
    g_processPeak = 0;
    const unsigned scope = ++g_processLast;
    t_processBorn = true;
    t_processScope = scope;
    g_processOpen = scope;
}

ProcessAllocationPeak::~ProcessAllocationPeak() {
    g_processOpen = 0;
}

std::size_t ProcessAllocationPeak::Bytes() const {
    return static_cast<std::size_t>(g_processPeak.load());
}

std::size_t ProcessAllocationPeak::Live() const {
    const long long live = g_processLive.load();
    return live > 0 ? static_cast<std::size_t>(live) : 0;
}

}  // namespace testsupport

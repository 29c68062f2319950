// Allocation failures on demand: while a FailingAllocations lives, every allocation of the
// process (any thread) of at least `bytes` bytes throws std::bad_alloc, as it would once memory
// runs out. This test binary replaces the global operator new for it.
#pragma once

#include <cstddef>

namespace coretest {

class FailingAllocations {
public:
    explicit FailingAllocations(size_t bytes);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // Allocations refused so far.
    static size_t Refused();
};

}  // namespace coretest

// The bytes a piece of code allocates, counted by this binary's own operator new: the most that
// were live at once while a scope was open on the calling thread, above what was live when it
// opened. Only operator new is counted (what a C library allocates with malloc is not).
//
//   testsupport::AllocationPeak peak;
//   Work();
//   EXPECT_LE(peak.Bytes(), 64 * 1024);
#pragma once

#include <cstddef>

namespace testsupport {

// One at a time, on one thread: only blocks that thread allocates while it is open count.
class AllocationPeak {
public:
    AllocationPeak();
    ~AllocationPeak();
    AllocationPeak(const AllocationPeak&) = delete;
    AllocationPeak& operator=(const AllocationPeak&) = delete;

    // The peak so far, in bytes asked for.
    std::size_t Bytes() const;
};

}  // namespace testsupport

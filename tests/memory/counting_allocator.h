// The bytes a piece of code allocates, counted by this binary's own operator new: the most that
// were live at once while a scope was open, above what was live when it opened. Only operator
// new is counted (what a C library allocates with malloc is not).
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

// One at a time: the blocks that the opening thread and every thread made while it is open
// allocate count, wherever they are freed (a thread that existed before, such as an
// in-process server's, does not count).
class ProcessAllocationPeak {
public:
    ProcessAllocationPeak();
    ~ProcessAllocationPeak();
    ProcessAllocationPeak(const ProcessAllocationPeak&) = delete;
    ProcessAllocationPeak& operator=(const ProcessAllocationPeak&) = delete;

    // The peak so far and the bytes live now, in bytes asked for.
    std::size_t Bytes() const;
    std::size_t Live() const;
};

}  // namespace testsupport

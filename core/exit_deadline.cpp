/*
 * Keeps the start of the exit count under a lock and turns the fixed bound into a steady-clock
 * point and into waits measured on the platform's scaled clock.
 */
#include "core/exit_deadline.h"

#include <algorithm>

#include "platform/thread.h"

void CExitDeadline::Begin() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_start)
        m_start = Clock::now();
}

bool CExitDeadline::HasBegun() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_start.has_value();
}

CExitDeadline::Clock::time_point CExitDeadline::End() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_start)
        m_start = Clock::now();
    // Example: a count begun at t gives t plus 10000 ms, however often End is called.
    return *m_start + kBound;
}

plat::DWORD CExitDeadline::WaitMsUntil(Clock::time_point at) {
    const Clock::time_point now = Clock::now();
    if (now >= at)
        return 0;
    // A wait of n scaled milliseconds lasts n * scale real ones.
    const double realMs = std::chrono::duration<double, std::milli>(at - now).count();
    const double scaledMs = realMs / plat::TimeScale();
    // The +1 rounds up so a wait never ends early through truncation: 250.4 real ms at scale 2
    // gives 126. The clamp keeps the value at least 1 and below kInfinite, so the wait is never
    // unbounded.
    return static_cast<plat::DWORD>(std::clamp(scaledMs + 1.0, 1.0, double(plat::kInfinite - 1)));
}

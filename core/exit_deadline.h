// The bound of the program's end: the tunnel and the routes are cleaned up and the process ends
// within kBound of the user's confirmed exit (or, when nobody confirmed one, of the start of
// the controller's shutdown), whatever a worker does. Real time: what it bounds is real work
// (workers, transfers, a hang-up), not the simulated time of the platform's scale.
#pragma once

#include <chrono>
#include <mutex>
#include <optional>

#include "platform/types.h"

class CExitDeadline {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kBound{10000};

    // Starts the count; a later call keeps the first start.
    void Begin();
    bool HasBegun() const;
    // The point by which the process has ended (the count starts now when it has not).
    Clock::time_point End();

    // The milliseconds of a platform wait (scaled) from now to `at`; 0 once it has passed,
    // at least 1 before.
    static plat::DWORD WaitMsUntil(Clock::time_point at);

private:
    mutable std::mutex m_lock;
    std::optional<Clock::time_point> m_start;
};

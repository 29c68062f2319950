// File operations of the update retried while Windows reports the file held by another
// program: the ending client, or a scanner that opened a freshly written program.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/errors.h"
#include "platform/types.h"

inline bool IsHeldFileError(plat::DWORD e) {
    return e == plat::kErrorSharingViolation || e == plat::kErrorLockViolation ||
           e == plat::kErrorAccessDenied || e == plat::kErrorUnableToRemoveReplaced;
}

// Runs `op` until it gives an error `again` does not pass (or none) or `limit` of real time
// has passed (a hold ends in real time, whatever the time scale); its last result. The pause
// between tries grows from 50 ms to 1 s.
template <typename Op, typename Again>
plat::DWORD RetryWhile(Op op, std::chrono::milliseconds limit, Again again) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + limit;
    std::chrono::milliseconds pause(50);
    for (;;) {
        const plat::DWORD e = op();
        if (e == 0 || !again(e) || Clock::now() >= until)
            return e;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, until - Clock::now()));
        pause = std::min(pause * 2, std::chrono::milliseconds(1000));
    }
}

// RetryWhile for as long as the error says the file is held.
template <typename Op>
plat::DWORD RetryWhileHeld(Op op, std::chrono::milliseconds limit) {
    return RetryWhile(op, limit, IsHeldFileError);
}

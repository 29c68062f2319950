// Shared state of the waitable objects. One lock and one condition variable serve all of
// them, so a wait on several objects sees every change and a wait-all can take its objects
// in one step.
#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/types.h"

namespace plat::detail {

struct SyncObject {
    enum class Kind { kEvent, kThread };

    SyncObject(Kind k, bool manual, bool initial)
        : kind(k), manualReset(manual), signaled(initial) {}

    const Kind kind;
    const bool manualReset;  // threads are "manual": they stay signalled
    bool signaled;           // guarded by SyncLock()
    DWORD exitCode = 0;      // threads: valid once signalled
};

std::mutex& SyncLock();
// Wakes every waiter so it re-checks its objects; call after a change, lock held or not.
void NotifyWaiters();

// Marks an object signalled and wakes the waiters.
void Signal(SyncObject& object);

}  // namespace plat::detail

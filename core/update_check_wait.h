// The log-in's wait for the update check. The check has its result once its list came in (or
// could not be had); the log-in waits for that at most a bound and then goes on, and a result
// that comes later is only logged, not acted on. A result in time is acted on (the question to
// the user included) before the log-in goes on, as when nothing bounds the wait.
#pragma once

#include <mutex>

#include "platform/thread.h"

class CUpdateCheckWait {
public:
    // A check is about to start (its worker next).
    void Begin();
    // The check has its result: true when it is in time and is to be acted on, false when the
    // log-in no longer waits for it.
    bool Arrive();
    // The log-in's wait for the check on `thread`: until the thread has ended, or until the
    // result came in time and then the thread has ended; at most `boundMs` (scaled) for the
    // result. False when the bound passed first: the check is late from then on.
    bool Wait(const plat::ThreadHandle& thread, plat::DWORD boundMs);

private:
    mutable std::mutex m_lock;
    plat::EventHandle m_arrived;  // set by a result in time
    bool m_late = false;
};

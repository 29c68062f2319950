// Base of an object that owns one worker thread: the subclass supplies Run, the base starts
// the thread, tells whether Run executes, lets Run poll for a stop request, and ends it.
//
// Threads are never terminated. EndThread asks Run to stop and waits the given time; a thread
// that is still running then is left to finish on its own. Since Run works on the object, the
// object must not go before its thread: a subclass ends its thread in its own destructor
// (EndThread), because its members are gone by the time the base destructor runs; the base
// destructor, as the last guard, waits for a thread that is still running until it ends.
#pragma once

#include "platform/thread.h"
#include "platform/types.h"

class CThreadObject {
public:
    CThreadObject();
    virtual ~CThreadObject();
    CThreadObject(const CThreadObject&) = delete;
    CThreadObject& operator=(const CThreadObject&) = delete;

    // 0 when Run is executing already; else starts the thread and waits until it has entered
    // its routine (also when a short Run has finished by then); 1 when it was started.
    int BeginThread();

    // Not running: 1 at once. Else sets the stop event and waits up to `ms` milliseconds for
    // the thread; a thread that ended is released, one that still runs is left to finish (see
    // above). Returns 1.
    int EndThread(plat::DWORD ms);

    // Run is executing (the running event is signalled).
    bool IsRunning() const;
    // A stop was requested (the stop event is signalled); a long Run polls this.
    bool IsStopRequested() const;

protected:
    // The thread's work; returns its exit code.
    virtual int Run() = 0;

    // The thread routine: signals the running event, resets the stop event, calls Run and
    // resets the running event; returns Run's result.
    static unsigned ThreadProc(CThreadObject* object);

private:
    static constexpr plat::DWORD kDestroyWaitMs = 1000;

    plat::EventHandle m_hRunning;  // manual reset: signalled while Run executes
    plat::EventHandle m_hStop;     // manual reset: set to ask Run to end
    plat::EventHandle m_hStarted;  // manual reset: the thread entered its routine
    plat::ThreadHandle m_hThread;  // null when none
};

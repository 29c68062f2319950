// The controller's worker threads. Every worker the controller starts goes through Start, so
// the controller's teardown can wait for all of them in one place before its members go.
// After Close, Start refuses: a worker that would start another one during the teardown gets a
// null handle instead.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "platform/thread.h"

class CWorkerSet {
public:
    CWorkerSet() = default;
    CWorkerSet(const CWorkerSet&) = delete;
    CWorkerSet& operator=(const CWorkerSet&) = delete;

    // Starts fn on a new thread and keeps a copy of its handle; null when the set is closed
    // or no thread could be made.
    template <typename Fn>
    plat::ThreadHandle Start(Fn&& fn) {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_closed)
            return plat::ThreadHandle();
        Prune();
        plat::ThreadHandle handle = plat::ThreadHandle::Start(std::forward<Fn>(fn));
        if (handle)
            m_threads.push_back(handle);
        return handle;
    }

    // Refuses further starts.
    void Close();
    bool IsClosed() const;
    // Waits (through CoreWait) until every worker started has ended, also those started while
    // it waits.
    void WaitAll();
    // Workers still running.
    size_t RunningCount() const;

private:
    void Prune();

    mutable std::mutex m_lock;
    bool m_closed = false;
    std::vector<plat::ThreadHandle> m_threads;
};

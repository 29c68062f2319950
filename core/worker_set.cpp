#include "core/worker_set.h"

#include <algorithm>

#include "common/crash_guard.h"
#include "core/ui_hooks.h"

void CWorkerSet::Close() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
}

bool CWorkerSet::IsClosed() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_closed;
}

void CWorkerSet::WaitAll() {
    for (;;) {
        std::vector<plat::ThreadHandle> threads;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            Prune();
            threads = m_threads;
        }
        if (threads.empty())
            return;
        for (const plat::ThreadHandle& thread : threads)
            CoreWait(thread, plat::kInfinite);
    }
}

size_t CWorkerSet::RunningCount() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<size_t>(
        std::count_if(m_threads.begin(), m_threads.end(),
                      [](const plat::ThreadHandle& t) { return t.IsRunning(); }));
}

void CWorkerSet::Prune() {
    m_threads.erase(std::remove_if(m_threads.begin(), m_threads.end(),
                                   [](const plat::ThreadHandle& t) { return !t.IsRunning(); }),
                    m_threads.end());
}

void CWorkerSet::ReportFailure(const char* what) {
    ReportThreadFailure(what);
}
